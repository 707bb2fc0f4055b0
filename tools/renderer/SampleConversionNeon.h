#pragma once

// Float samples as the framework's integers and as the 16- and 24-bit samples of a file, on the
// NEON every aarch64 processor has. GCC treats these multiplies and adds as plain vector
// arithmetic, which it would fuse into one multiply-add that rounds once without the unit's
// contraction off. Included by SampleConversion.cpp alone.

#include "OneSampleAtATime.h"
#include "SampleConversion.h"

#include <juce_core/juce_core.h>

#include <arm_neon.h>

#include <limits>

namespace quintarelo::render
{
namespace
{
// Both samples times the highest integer, each rounded into the lowest 32 bits of its lane by
// adding 1.5 * 2^52, as the framework's roundToInt does, NaN included; those lowest 32 bits.
uint32x2_t roundedTimesHighest (float64x2_t samples)
{
    const auto scaled = vmulq_f64 (samples, vdupq_n_f64 ((double) std::numeric_limits<int>::max()));
    return vmovn_u64 (vreinterpretq_u64_f64 (vaddq_f64 (scaled, vdupq_n_f64 (6755399441055744.0))));
}

// Four samples as four integers. Whether a sample clips is asked of the float itself, which
// widening to a double does not change.
int32x4_t toIntegers (float32x4_t samples)
{
    const auto rounded = vreinterpretq_s32_u32 (vcombine_u32 (roundedTimesHighest (vcvt_f64_f32 (vget_low_f32 (samples))),
                                                              roundedTimesHighest (vcvt_high_f64_f32 (samples))));
    const auto belowOrRounded = vbslq_s32 (vcleq_f32 (samples, vdupq_n_f32 (-1.0f)), vdupq_n_s32 (std::numeric_limits<int>::min()), rounded);
    return vbslq_s32 (vcgeq_f32 (samples, vdupq_n_f32 (1.0f)), vdupq_n_s32 (std::numeric_limits<int>::max()), belowOrRounded);
}

// Two channels of 16- or 24-bit samples, the usual case, converted and packed four frames at a
// time without leaving the registers. A 24-bit store runs four bytes past its frames, into what
// the next store overwrites, so the storage needs room for one word past the last sample.
template <int bytesPerSample>
void packStereoNeon (const float* left, const float* right, int numFrames, int* integers, char* destination) noexcept
{
    int frame = 0;

#if JUCE_LITTLE_ENDIAN
    // The three highest bytes of each of four integers, as twelve bytes in a row; an index past
    // the register gives a zero.
    const uint8x16_t highest24 { 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 255, 255, 255, 255 };

    for (; frame + 4 <= numFrames; frame += 4, destination += 8 * bytesPerSample)
    {
        const auto l = toIntegers (vld1q_f32 (left + frame)), r = toIntegers (vld1q_f32 (right + frame));

        if constexpr (bytesPerSample == 2)
        {
            // The highest 16 bits of each, stored left and right in turn.
            vst2_s16 (reinterpret_cast<int16_t*> (destination), int16x4x2_t { { vshrn_n_s32 (l, 16), vshrn_n_s32 (r, 16) } });
        }
        else
        {
            const auto first = vreinterpretq_u8_s32 (vzip1q_s32 (l, r)), second = vreinterpretq_u8_s32 (vzip2q_s32 (l, r));
            vst1q_u8 (reinterpret_cast<uint8_t*> (destination), vqtbl1q_u8 (first, highest24));
            vst1q_u8 (reinterpret_cast<uint8_t*> (destination + 12), vqtbl1q_u8 (second, highest24));
        }
    }
#endif

    // What is left, or every frame on a big-endian processor.
    packStereoOneByOne<bytesPerSample> (left + frame, right + frame, numFrames - frame, integers, destination);
}
} // namespace

void convertToIntegers (const float* source, int* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        vst1q_s32 (destination + i, toIntegers (vld1q_f32 (source + i)));

    for (; i < numSamples; ++i)
        destination[i] = toInteger (source[i]);
}

// Every aarch64 processor has NEON, and nothing wider is built.
StereoPacking fastestStereoPacking() noexcept
{
    return StereoPacking::neon;
}

void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking, int* integers, char* destination) noexcept
{
    (bytesPerSample == 2 ? packStereoNeon<2> : packStereoNeon<3>) (left, right, numFrames, integers, destination);
}
} // namespace quintarelo::render
