#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

// The framework's packing of its 32-bit integers, one sample at a time, shared by every processor's
// conversion unit for what its vectors leave. Local to each unit that includes it.
namespace quintarelo::render
{
namespace
{
// The highest 16 or 24 bits of each integer, little-endian. Each is stored as a whole 32-bit word,
// whose top bytes the next sample overwrites, so the storage needs room for one word past the last
// sample.
template <int bytesPerSample>
void packIntegersAs (const int* channels, int numChannels, int numFrames, char* destination) noexcept
{
    for (int frame = 0; frame < numFrames; ++frame)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto value = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (channels[channel * numFrames + frame] >> (32 - 8 * bytesPerSample)));
            std::memcpy (destination, &value, sizeof (value));
            destination += bytesPerSample;
        }
    }
}
} // namespace
} // namespace quintarelo::render
