#pragma once

// Float samples as the 16- and 24-bit integers of a file, one sample at a time, on a processor
// that has no vector path here. Included by SampleConversion.cpp alone.

#include "OneSampleAtATime.h"
#include "SampleConversion.h"

#include <algorithm>

namespace quintarelo::render
{
void convertToIntegers (const float* source, int* destination, int numSamples, int bits) noexcept
{
    std::transform (source, source + numSamples, destination, [bits] (float sample) { return toInteger (sample, bits); });
}

void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking, int* integers, char* destination) noexcept
{
    (bytesPerSample == 2 ? packStereoOneByOne<2> : packStereoOneByOne<3>) (left, right, numFrames, integers, destination);
}
} // namespace quintarelo::render
