#pragma once

// Float samples as the framework's integers and as the 16- and 24-bit samples of a file, one
// sample at a time, on a processor that has no vector path here. Included by SampleConversion.cpp
// alone.

#include "IntegerPacking.h"
#include "SampleConversion.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace quintarelo::render
{
// As the framework's writer converts each sample.
void convertToIntegers (const float* source, int* destination, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double sample = source[i];

        if (sample <= -1.0)
            destination[i] = std::numeric_limits<int>::min();
        else if (sample >= 1.0)
            destination[i] = std::numeric_limits<int>::max();
        else
            destination[i] = juce::roundToInt (std::numeric_limits<int>::max() * sample);
    }
}

StereoPacking fastestStereoPacking() noexcept
{
    return StereoPacking::portable;
}

void packIntegers (const int* channels, int numChannels, int numFrames, int bytesPerSample, char* destination) noexcept
{
    (bytesPerSample == 2 ? packIntegersAs<2> : packIntegersAs<3>) (channels, numChannels, numFrames, destination);
}

void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking, int* integers, char* destination) noexcept
{
    convertToIntegers (left, integers, numFrames);
    convertToIntegers (right, integers + numFrames, numFrames);
    packIntegers (integers, 2, numFrames, bytesPerSample, destination);
}
} // namespace quintarelo::render
