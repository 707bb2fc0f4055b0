#pragma once

// Float samples as the 16- and 24-bit integers of a file, on the NEON every aarch64 processor has.
// Included by SampleConversion.cpp alone.

#include "OneSampleAtATime.h"
#include "SampleConversion.h"

#include <juce_core/juce_core.h>

#include <arm_neon.h>

namespace quintarelo::render
{
namespace
{
// Four samples as four integers of the bits (convertToIntegers). fcvtns rounds each product to the
// nearest integer, ties to even, saturating at the 32-bit range, and turns NaN into 0, so that the
// integers can be clipped to the bits' range rather than the floats: under qemu, where the arm64
// tests run, the floats' minimum and maximum took almost four times as long (benchmarks.md).
int32x4_t toIntegers (float32x4_t samples, int bits)
{
    const int fullScale = 1 << (bits - 1);
    const auto rounded = vcvtnq_s32_f32 (vmulq_f32 (samples, vdupq_n_f32 ((float) fullScale)));
    return vminq_s32 (vmaxq_s32 (rounded, vdupq_n_s32 (-fullScale)), vdupq_n_s32 (fullScale - 1));
}

// Two channels of 16- or 24-bit samples, the usual case, converted and packed four frames at a
// time without leaving the registers. A 24-bit store runs four bytes past its frames, into what
// the next store overwrites, so the storage needs room for one word past the last sample.
template <int bytesPerSample>
void packStereoNeon (const float* left, const float* right, int numFrames, int* integers, char* destination) noexcept
{
    int frame = 0;

#if JUCE_LITTLE_ENDIAN
    // The three lowest bytes of each of four integers, as twelve bytes in a row; an index past
    // the register gives a zero.
    const uint8x16_t lowest24 { 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 255, 255, 255, 255 };

    for (; frame + 4 <= numFrames; frame += 4, destination += 8 * bytesPerSample)
    {
        const auto l = toIntegers (vld1q_f32 (left + frame), 8 * bytesPerSample);
        const auto r = toIntegers (vld1q_f32 (right + frame), 8 * bytesPerSample);

        if constexpr (bytesPerSample == 2)
        {
            // Each narrowed to its 16 bits, stored left and right in turn.
            vst2_s16 (reinterpret_cast<int16_t*> (destination), int16x4x2_t { { vmovn_s32 (l), vmovn_s32 (r) } });
        }
        else
        {
            const auto first = vreinterpretq_u8_s32 (vzip1q_s32 (l, r)), second = vreinterpretq_u8_s32 (vzip2q_s32 (l, r));
            vst1q_u8 (reinterpret_cast<uint8_t*> (destination), vqtbl1q_u8 (first, lowest24));
            vst1q_u8 (reinterpret_cast<uint8_t*> (destination + 12), vqtbl1q_u8 (second, lowest24));
        }
    }
#endif

    // What is left, or every frame on a big-endian processor.
    packStereoOneByOne<bytesPerSample> (left + frame, right + frame, numFrames - frame, integers, destination);
}
} // namespace

void convertToIntegers (const float* source, int* destination, int numSamples, int bits) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        vst1q_s32 (destination + i, toIntegers (vld1q_f32 (source + i), bits));

    for (; i < numSamples; ++i)
        destination[i] = toInteger (source[i], bits);
}

void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking, int* integers, char* destination) noexcept
{
    (bytesPerSample == 2 ? packStereoNeon<2> : packStereoNeon<3>) (left, right, numFrames, integers, destination);
}
} // namespace quintarelo::render
