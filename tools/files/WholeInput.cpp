/*
 * Opens what an argument names, refuses folders, and gathers the bytes through a
 * DescriptorInputStream, up to the limit.
 */
#include "WholeInput.h"

#include "DescriptorInputStream.h"
#include "RenderFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
juce::MemoryBlock readWholeInput (int descriptor, juce::int64 mostBytes)
{
    juce::MemoryBlock bytes;
    DescriptorInputStream stream (descriptor);
    // A negative limit reads until the stream is exhausted.
    stream.readIntoMemoryBlock (bytes, (ssize_t) mostBytes);
    return bytes;
}

juce::MemoryBlock readWholeInput (const FileArgument& input, const juce::String& whatItHolds, juce::int64 mostBytes)
{
    if (input.isStandardStream())
        return readWholeInput (STDIN_FILENO, mostBytes);

    // Built before the open, so that nothing comes between it and the errno read below.
    const auto name = input.name();
    const auto descriptor = ::open (input.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
        throw RenderFailure (name + (errno == ENOENT ? juce::String (": no such file") : ": cannot be read: " + juce::String (std::strerror (errno))));

    // Set before the folder check, so that the descriptor is closed when that throws too.
    const juce::ScopeGuard closing { [descriptor] { ::close (descriptor); } };
    struct stat status = {};

    // Opening a folder for reading succeeds; only the read would fail, which the stream takes for
    // an end.
    if (::fstat (descriptor, &status) == 0 && S_ISDIR (status.st_mode))
        throw RenderFailure (name + ": is a folder, not " + whatItHolds);

    return readWholeInput (descriptor, mostBytes);
}
} // namespace quintarelo::render
