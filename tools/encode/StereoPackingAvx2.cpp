#include "StereoPacking.h"

#include <immintrin.h>

namespace quintarelo::render
{
namespace
{
// Eight samples as integers of the bits, as SampleConversionSse2.h converts four.
__m256i toIntegers (__m256 samples, int bits)
{
    const auto fullScale = (float) (1 << (bits - 1));
    const auto scaled = _mm256_and_ps (_mm256_mul_ps (samples, _mm256_set1_ps (fullScale)), _mm256_cmp_ps (samples, samples, _CMP_EQ_OQ));
    return _mm256_cvtps_epi32 (_mm256_min_ps (_mm256_max_ps (scaled, _mm256_set1_ps (-fullScale)), _mm256_set1_ps (fullScale - 1.0f)));
}

template <int bytesPerSample>
int pack (const float* left, const float* right, int numFrames, char* destination) noexcept
{
    // The three lowest bytes of each of four integers, as twelve bytes in a row, in each half.
    const auto lowest24 = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int frame = 0;

    for (; frame + 8 <= numFrames; frame += 8, destination += 16 * bytesPerSample)
    {
        const auto l = toIntegers (_mm256_loadu_ps (left + frame), 8 * bytesPerSample);
        const auto r = toIntegers (_mm256_loadu_ps (right + frame), 8 * bytesPerSample);
        const auto firstOfEachHalf = _mm256_unpacklo_epi32 (l, r);  // frames 0 1 | 4 5
        const auto secondOfEachHalf = _mm256_unpackhi_epi32 (l, r); // frames 2 3 | 6 7

        if constexpr (bytesPerSample == 2)
        {
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (destination), _mm256_packs_epi32 (firstOfEachHalf, secondOfEachHalf));
        }
        else
        {
            // Each store runs four bytes past its two frames, into what the next one overwrites.
            const auto first = _mm256_shuffle_epi8 (firstOfEachHalf, lowest24);
            const auto second = _mm256_shuffle_epi8 (secondOfEachHalf, lowest24);
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination), _mm256_castsi256_si128 (first));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + 12), _mm256_castsi256_si128 (second));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + 24), _mm256_extracti128_si256 (first, 1));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + 36), _mm256_extracti128_si256 (second, 1));
        }
    }

    return frame;
}
} // namespace

int packStereoAvx2 (const float* left, const float* right, int numFrames, int bytesPerSample, char* destination) noexcept
{
    return bytesPerSample == 2 ? pack<2> (left, right, numFrames, destination) : pack<3> (left, right, numFrames, destination);
}
} // namespace quintarelo::render
