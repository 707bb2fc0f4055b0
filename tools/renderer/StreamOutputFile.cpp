/*
 * Wraps one output target, standard output or a file opened by path, as a stream over a
 * descriptor. Writing errors stay in the stream's status until finishWriting() turns them into a
 * RenderFailure, so call it after the last write; the destructor reports nothing.
 */
#include "StreamOutputFile.h"

#include "RenderFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quintarelo::render
{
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

    stream = std::make_unique<DescriptorOutputStream> (descriptor, DescriptorOutputStream::Writes::inOrder);
}

StreamOutputFile::~StreamOutputFile()
{
    // Members are destroyed only after this body, so without the reset the stream would outlive
    // its descriptor.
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
