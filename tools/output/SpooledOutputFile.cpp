#include "SpooledOutputFile.h"

#include "RenderFailure.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// A file without a name in the folder, or one whose name goes at once where the file system cannot
// make one without; -1 with errno set when neither can be made.
int openUnnamedFile (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (const auto descriptor = ::open (path.toRawUTF8(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600); descriptor >= 0)
        return descriptor;

    auto pattern = (path + "/.quintarelo-render-XXXXXX").toStdString();
    const auto descriptor = ::mkostemp (pattern.data(), O_CLOEXEC);

    if (descriptor >= 0)
        ::unlink (pattern.c_str());

    return descriptor;
}

// Copied into the stream this much at a time.
constexpr size_t copyBytes = 1 << 20;
} // namespace

SpooledOutputFile::SpooledOutputFile (std::unique_ptr<OutputFile> streamToFill) : stream (std::move (streamToFill))
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    descriptor = openUnnamedFile (folder);

    if (descriptor < 0)
        throw RenderFailure (stream->name() + ": no temporary file can be made in " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno)));

    spool = std::make_unique<DescriptorOutputStream> (descriptor, DescriptorOutputStream::Writes::atPositionInScratch);
}

SpooledOutputFile::~SpooledOutputFile()
{
    spool.reset();
    ::close (descriptor);
}

void SpooledOutputFile::finishWriting()
{
    if (const auto& status = spool->getStatus(); status.failed())
        throw RenderFailure (stream->name() + ": writing the temporary file failed: " + status.getErrorMessage());

    juce::HeapBlock<char> bytes (copyBytes);
    auto& destination = stream->getStream();

    for (off_t offset = 0;;)
    {
        const auto numRead = ::pread (descriptor, bytes.get(), copyBytes, offset);

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            throw RenderFailure (stream->name() + ": reading the temporary file failed: " + juce::String (std::strerror (errno)));

        // A failed write is the stream's to tell of.
        if (numRead == 0 || ! destination.write (bytes.get(), (size_t) numRead))
            break;

        offset += numRead;
    }

    stream->finishWriting();
}
} // namespace quintarelo::render
