#pragma once

#include "StereoPacking.h"

namespace quintarelo::render
{
// The framework's 32-bit integer for each float sample: -1 and below the lowest, 1 and above the
// highest, otherwise the nearest to the sample times the highest (ties to even). A 16- or 24-bit
// file keeps its highest 16 or 24 bits.
void convertToIntegers (const float* source, int* destination, int numSamples) noexcept;

// Such integers, channel after channel, as interleaved little-endian samples of their highest
// 16 or 24 bits. The storage needs room for one 32-bit word past the last sample.
void packIntegers (const int* channels, int numChannels, int numFrames, int bytesPerSample, char* destination) noexcept;

// Two channels of floats as the same samples, converted and packed together on the path given,
// with integers as room for every frame of both, which the portable path converts there before
// it packs them. The storage needs room for one 32-bit word past the last sample.
void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking packing,
                 int* integers, char* destination) noexcept;
} // namespace quintarelo::render
