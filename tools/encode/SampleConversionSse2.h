#pragma once

// Float samples as the 16- and 24-bit integers of a file, on the SSE2 baseline of every x86-64
// processor, and on AVX2 where the processor has it. Included by SampleConversion.cpp alone.

#include "OneSampleAtATime.h"
#include "SampleConversion.h"

#include <juce_core/juce_core.h>

#include <emmintrin.h>

#include <algorithm>

namespace quintarelo::render
{
namespace
{
// Four samples as four integers of the bits (convertToIntegers). NaN, unequal to itself, is masked
// to 0 first, which the clipping would make the lowest integer; cvtps2dq rounds ties to even in
// the default rounding mode.
__m128i toIntegers (__m128 samples, int bits)
{
    const auto fullScale = (float) (1 << (bits - 1));
    const auto scaled = _mm_and_ps (_mm_mul_ps (samples, _mm_set1_ps (fullScale)), _mm_cmpeq_ps (samples, samples));
    return _mm_cvtps_epi32 (_mm_min_ps (_mm_max_ps (scaled, _mm_set1_ps (-fullScale)), _mm_set1_ps (fullScale - 1.0f)));
}

// Four 24-bit samples, each in the lowest three bytes of its lane, as twelve bytes in a row at the
// bottom of the register.
__m128i packed24 (__m128i samples)
{
    // Within each half, the second sample moves down against the first: six bytes, then two zeros.
    const auto pairs = _mm_or_si128 (_mm_and_si128 (samples, _mm_set1_epi64x (0xffffff)),
                                     _mm_and_si128 (_mm_srli_epi64 (samples, 8), _mm_set1_epi64x (0xffffff000000)));
    return _mm_or_si128 (_mm_move_epi64 (pairs), _mm_slli_si128 (_mm_srli_si128 (pairs, 8), 6));
}

// Two channels of 16- or 24-bit samples, the usual case, converted and packed four frames at a
// time without leaving the registers. A 24-bit store runs four bytes past its frames, into what
// the next store overwrites, so the storage needs room for one word past the last sample.
template <int bytesPerSample>
void packStereoSse2 (const float* left, const float* right, int numFrames, int* integers, char* destination) noexcept
{
    int frame = 0;

#if JUCE_LITTLE_ENDIAN
    for (; frame + 4 <= numFrames; frame += 4, destination += 8 * bytesPerSample)
    {
        const auto l = toIntegers (_mm_loadu_ps (left + frame), 8 * bytesPerSample);
        const auto r = toIntegers (_mm_loadu_ps (right + frame), 8 * bytesPerSample);
        const auto first = _mm_unpacklo_epi32 (l, r), second = _mm_unpackhi_epi32 (l, r);

        if constexpr (bytesPerSample == 2)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination), _mm_packs_epi32 (first, second));
        }
        else
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination), packed24 (first));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + 12), packed24 (second));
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
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), toIntegers (_mm_loadu_ps (source + i), bits));

    if (const int rest = numSamples - i; rest > 0)
    {
        float samples[4] {};
        int integers[4];
        std::copy (source + i, source + numSamples, samples);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (integers), toIntegers (_mm_loadu_ps (samples), bits));
        std::copy (integers, integers + rest, destination + i);
    }
}

void packStereo (const float* left, const float* right, int numFrames, int bytesPerSample, StereoPacking packing,
                 int* integers, char* destination) noexcept
{
    const int packed = packing == StereoPacking::avx2 ? packStereoAvx2 (left, right, numFrames, bytesPerSample, destination) : 0;

    (bytesPerSample == 2 ? packStereoSse2<2> : packStereoSse2<3>) (left + packed, right + packed, numFrames - packed, integers,
                                                                   destination + packed * 2 * bytesPerSample);
}
} // namespace quintarelo::render
