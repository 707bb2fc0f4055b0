#include "StreamOutputFile.h"

#include "RenderFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// Where the descriptor stands in a file that it can write anywhere in: a regular file not opened
// for appending, whose every write goes to the end. Standard output sent into a file ("> out.flac")
// is one, where the FLAC writer can go back to its header at the end to give the checksum and the
// frame sizes, as in a file of the renderer's own. Nothing for any other descriptor.
std::optional<juce::int64> positionInAFile (int descriptor)
{
    struct stat status = {};

    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
        return {};

    const auto flags = ::fcntl (descriptor, F_GETFL);
    const auto position = ::lseek (descriptor, 0, SEEK_CUR);

    if (flags < 0 || (flags & O_APPEND) != 0 || position < 0)
        return {};

    return (juce::int64) position;
}
} // namespace

StreamOutputFile::StreamOutputFile (const FileArgument& targetToUse) : target (targetToUse)
{
    if (target.isStandardStream())
    {
        descriptor = STDOUT_FILENO;

        if (::isatty (descriptor) != 0)
            throw RenderFailure ("standard output is a terminal: send it into a file or a pipe", usageExitStatus);
    }
    else
    {
        // A FIFO waits here until something reads it.
        descriptor = ::open (target.path().c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        ownsDescriptor = true;

        if (descriptor < 0)
            throw RenderFailure (target.name() + ": cannot be written: " + juce::String (std::strerror (errno)));
    }

    const auto position = positionInAFile (descriptor);
    writesAtPositions = position.has_value();
    stream = std::make_unique<DescriptorOutputStream> (descriptor, writesAtPositions ? DescriptorOutputStream::Writes::atPosition : DescriptorOutputStream::Writes::inOrder,
                                                       position.value_or (0));
}

StreamOutputFile::~StreamOutputFile()
{
    // Writes at positions leave the descriptor where it was: it is moved past what they wrote, as
    // writes in order would have moved it, for whatever writes into it next.
    if (writesAtPositions)
        ::lseek (descriptor, (off_t) stream->getEnd(), SEEK_SET);

    stream.reset();

    if (ownsDescriptor)
        ::close (descriptor);
}

void StreamOutputFile::finishWriting()
{
    if (const auto& status = stream->getStatus(); status.failed())
        throw RenderFailure (target.name() + ": writing failed: " + status.getErrorMessage());
}
} // namespace quintarelo::render
