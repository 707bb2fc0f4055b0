#include "StereoPacking.h"

#include <immintrin.h>

#include <limits>

namespace quintarelo::render
{
namespace
{
// Eight samples as the framework's integers, as far as their highest 16 or 24 bits go: samples at
// or past full scale become the highest integer or its negation, which differ from the
// framework's lowest integer only below the bits kept.
__m256i toIntegers (__m256 samples)
{
    const auto highest = _mm256_set1_pd ((double) std::numeric_limits<int>::max());
    const auto lowest = _mm256_set1_pd (-(double) std::numeric_limits<int>::max());

    // Clamping after the multiplication, with the product as the second operand, lets NaN through
    // as the framework's conversion does; adding 1.5 * 2^52 then rounds it into the lowest 32 bits.
    const auto rounded = [&] (__m128 four) {
        const auto scaled = _mm256_mul_pd (_mm256_cvtps_pd (four), highest);
        const auto clamped = _mm256_max_pd (lowest, _mm256_min_pd (highest, scaled));
        return _mm256_castpd_ps (_mm256_add_pd (clamped, _mm256_set1_pd (6755399441055744.0)));
    };

    const auto low = rounded (_mm256_castps256_ps128 (samples));
    const auto high = rounded (_mm256_extractf128_ps (samples, 1));
    const auto lowest32 = _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)); // 0 1 4 5 | 2 3 6 7
    return _mm256_castpd_si256 (_mm256_permute4x64_pd (_mm256_castps_pd (lowest32), _MM_SHUFFLE (3, 1, 2, 0)));
}

template <int bytesPerSample>
int pack (const float* left, const float* right, int numFrames, char* destination) noexcept
{
    // The three highest bytes of each of four integers, as twelve bytes in a row, in each half.
    const auto highest24 = _mm256_setr_epi8 (1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1,
                                             1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    int frame = 0;

    for (; frame + 8 <= numFrames; frame += 8, destination += 16 * bytesPerSample)
    {
        const auto l = toIntegers (_mm256_loadu_ps (left + frame)), r = toIntegers (_mm256_loadu_ps (right + frame));
        const auto firstOfEachHalf = _mm256_unpacklo_epi32 (l, r);  // frames 0 1 | 4 5
        const auto secondOfEachHalf = _mm256_unpackhi_epi32 (l, r); // frames 2 3 | 6 7

        if constexpr (bytesPerSample == 2)
        {
            const auto packed = _mm256_packs_epi32 (_mm256_srai_epi32 (firstOfEachHalf, 16), _mm256_srai_epi32 (secondOfEachHalf, 16));
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (destination), packed);
        }
        else
        {
            // Each store runs four bytes past its two frames, into what the next one overwrites.
            const auto first = _mm256_shuffle_epi8 (firstOfEachHalf, highest24);
            const auto second = _mm256_shuffle_epi8 (secondOfEachHalf, highest24);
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
