#pragma once

#include "SampleConversion.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>

// The framework's conversion and packing of samples one at a time: the whole of the portable path,
// and what every vector path leaves over. Local to each unit that includes it.
namespace quintarelo::render
{
namespace
{
// The framework's 32-bit integer for one sample, as its writer converts each.
inline int toInteger (float sample) noexcept
{
    const double widened = sample;

    if (widened <= -1.0)
        return std::numeric_limits<int>::min();

    if (widened >= 1.0)
        return std::numeric_limits<int>::max();

    return juce::roundToInt (std::numeric_limits<int>::max() * widened);
}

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

// Two channels' frames converted into integers, which need room for both, then packed.
template <int bytesPerSample>
void packStereoOneByOne (const float* left, const float* right, int numFrames, int* integers, char* destination) noexcept
{
    convertToIntegers (left, integers, numFrames);
    convertToIntegers (right, integers + numFrames, numFrames);
    packIntegersAs<bytesPerSample> (integers, 2, numFrames, destination);
}
} // namespace
} // namespace quintarelo::render
