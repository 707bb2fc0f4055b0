#include "DescriptorInputStream.h"

#include <cerrno>
#include <unistd.h>

namespace quintarelo::render
{
int DescriptorInputStream::read (void* destination, int maxBytes)
{
    for (;;)
    {
        const auto numRead = ::read (descriptor, destination, (size_t) juce::jmax (0, maxBytes));

        if (numRead < 0 && errno == EINTR)
            continue;

        // An error ends the stream as its end does; what was read is all there is.
        exhausted = numRead <= 0 && maxBytes > 0;
        position += juce::jmax ((ssize_t) 0, numRead);
        return (int) juce::jmax ((ssize_t) 0, numRead);
    }
}
} // namespace quintarelo::render
