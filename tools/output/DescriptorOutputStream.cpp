#include "DescriptorOutputStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quintarelo::render
{
bool DescriptorOutputStream::write (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    const auto start = position;

    while (numBytes > 0)
    {
        const auto written = writes == Writes::inOrder ? ::write (descriptor, bytes, numBytes) : ::pwrite (descriptor, bytes, numBytes, (off_t) position);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            if (status.wasOk())
                status = juce::Result::fail (written < 0 ? std::strerror (errno) : "nothing could be written");

            return false;
        }

        bytes += written;
        numBytes -= (size_t) written;
        position += written;
    }

    end = std::max (end, position);

    // Started now, the disk writes what a render hands over while the rest plays, instead of all
    // of it once the file is flushed at the end.
    if (writes == Writes::atPosition)
        ::sync_file_range (descriptor, (off_t) start, (off_t) (position - start), SYNC_FILE_RANGE_WRITE);

    return true;
}

bool DescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    if (writes == Writes::inOrder)
        return newPosition == position;

    position = newPosition;
    return newPosition >= 0;
}
} // namespace quintarelo::render
