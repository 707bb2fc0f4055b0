#pragma once

#include "SampleConversion.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The conversion and packing of samples one at a time: the whole of the portable path, and what
// every vector path leaves over. Local to each unit that includes it.
namespace quintarelo::render
{
namespace
{
// One sample as an integer of the bits: see convertToIntegers. JUCE's roundToInt rounds
// ties to even in the default rounding mode, as the vector paths' conversions do, and unlike
// lrint it needs no call into the C library.
inline int toInteger (float sample, int bits) noexcept
{
    if (std::isnan (sample))
        return 0;

    const auto fullScale = (float) (1 << (bits - 1));
    return juce::roundToInt (std::clamp (sample * fullScale, -fullScale, fullScale - 1.0f));
}

// The lowest 16 or 24 bits of each integer, little-endian. Each is stored as a whole 32-bit word,
// whose top bytes the next sample overwrites, so the storage needs room for one word past the last
// sample.
template <int bytesPerSample>
void packIntegersAs (const int* channels, int numChannels, int numFrames, char* destination) noexcept
{
    for (int frame = 0; frame < numFrames; ++frame)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto value = juce::ByteOrder::swapIfBigEndian ((juce::uint32) channels[channel * numFrames + frame]);
            std::memcpy (destination, &value, sizeof (value));
            destination += bytesPerSample;
        }
    }
}

// Two channels' frames converted into integers, which need room for both, then packed.
template <int bytesPerSample>
void packStereoOneByOne (const float* left, const float* right, int numFrames, int* integers, char* destination) noexcept
{
    convertToIntegers (left, integers, numFrames, 8 * bytesPerSample);
    convertToIntegers (right, integers + numFrames, numFrames, 8 * bytesPerSample);
    packIntegersAs<bytesPerSample> (integers, 2, numFrames, destination);
}
} // namespace
} // namespace quintarelo::render
