#include "WavBlockWriter.h"

#include <emmintrin.h>

#include <limits>

namespace quintarelo::render
{
namespace
{
// Adding 1.5 * 2^52 rounds a double to a whole number in its lowest 32 bits, as the framework's
// roundToInt does, NaN included.
const auto roundingOffset = _mm_set1_pd (6755399441055744.0);
const auto highest = _mm_set1_pd ((double) std::numeric_limits<int>::max());

// Two samples, in the low halves of their lanes, as the low two integers.
__m128i toIntegers (__m128d samples)
{
    const auto below = _mm_castpd_si128 (_mm_cmple_pd (samples, _mm_set1_pd (-1.0)));
    const auto above = _mm_castpd_si128 (_mm_cmpge_pd (samples, _mm_set1_pd (1.0)));
    const auto rounded = _mm_castpd_si128 (_mm_add_pd (_mm_mul_pd (samples, highest), roundingOffset));

    const auto lowHalves = [] (__m128i v) { return _mm_shuffle_epi32 (v, _MM_SHUFFLE (3, 1, 2, 0)); };
    const auto clipped = _mm_or_si128 (below, above);
    const auto inRange = _mm_andnot_si128 (lowHalves (clipped), lowHalves (rounded));
    const auto lowest = _mm_and_si128 (lowHalves (below), _mm_set1_epi32 (std::numeric_limits<int>::min()));
    const auto highestInteger = _mm_and_si128 (lowHalves (above), _mm_set1_epi32 (std::numeric_limits<int>::max()));
    return _mm_or_si128 (inRange, _mm_or_si128 (lowest, highestInteger));
}
} // namespace

void convertToIntegers (const float* source, int* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto samples = _mm_loadu_ps (source + i);
        const auto low = toIntegers (_mm_cvtps_pd (samples));
        const auto high = toIntegers (_mm_cvtps_pd (_mm_movehl_ps (samples, samples)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_unpacklo_epi64 (low, high));
    }

    for (; i < numSamples; ++i)
        destination[i] = _mm_cvtsi128_si32 (toIntegers (_mm_set_sd ((double) source[i])));
}

bool WavBlockWriter::write (const juce::AudioBuffer<float>& block)
{
    const int numChannels = block.getNumChannels();
    const int numFrames = block.getNumSamples();

    if (writer.isFloatingPoint() || numFrames == 0)
        return writer.writeFromAudioSampleBuffer (block, 0, numFrames);

    integers.resize ((size_t) numChannels * (size_t) numFrames);
    channels.assign ((size_t) numChannels + 1, nullptr); // the writer takes the list null-terminated

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* destination = integers.data() + (size_t) channel * (size_t) numFrames;
        convertToIntegers (block.getReadPointer (channel), destination, numFrames);
        channels[(size_t) channel] = destination;
    }

    return writer.write (channels.data(), numFrames);
}
} // namespace quintarelo::render
