#pragma once

#include "StereoPacking.h"

namespace quintarelo::render
{
// Each float sample as an integer of 16 or 24 bits: the sample times 2^(bits - 1), rounded to the
// nearest integer with ties to even, and clipped to the range of the bits, so that the samples of
// a 16-bit recording read as s / 32768 come back as s. NaN becomes 0, and the infinities the
// extremes. The multiplication by a power of two is exact: the rounding to an integer is the only
// one.
void convertToIntegers (const float* source, int* destination, int numSamples, int bits) noexcept;

// Such integers, channel after channel, as interleaved little-endian samples of 16 or 24 bits.
// The storage needs room for one 32-bit word past the last sample.
void packIntegers (const int* channels, int numChannels, int numFrames, int bytesPerSample, char* destination) noexcept;

// Two channels of floats as the same samples, converted and packed together on the path given,
// with integers as room for every frame of both, which the portable path converts there before
// it packs them. The storage needs room for one 32-bit word past the last sample.
void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking packing,
                 int* integers, char* destination) noexcept;
} // namespace quintarelo::render
