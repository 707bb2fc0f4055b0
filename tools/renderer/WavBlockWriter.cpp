#include "WavBlockWriter.h"

#include <emmintrin.h>

#include <algorithm>
#include <limits>

namespace quintarelo::render
{
namespace
{
// Adding 1.5 * 2^52 rounds a double to a whole number in its lowest 32 bits, as the framework's
// roundToInt does, NaN included.
const auto roundingOffset = _mm_set1_pd (6755399441055744.0);
const auto highest = _mm_set1_pd ((double) std::numeric_limits<int>::max());

// Both samples times the highest integer, each rounded into the lowest 32 bits of its lane.
__m128 roundedTimesHighest (__m128d samples)
{
    return _mm_castpd_ps (_mm_add_pd (_mm_mul_pd (samples, highest), roundingOffset));
}

// Four samples as four integers. Whether a sample clips is asked of the float itself, which
// widening to a double does not change.
__m128i toIntegers (__m128 samples)
{
    const auto low = roundedTimesHighest (_mm_cvtps_pd (samples));
    const auto high = roundedTimesHighest (_mm_cvtps_pd (_mm_movehl_ps (samples, samples)));
    const auto rounded = _mm_castps_si128 (_mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0))); // each lowest 32 bits

    const auto below = _mm_castps_si128 (_mm_cmple_ps (samples, _mm_set1_ps (-1.0f)));
    const auto above = _mm_castps_si128 (_mm_cmpge_ps (samples, _mm_set1_ps (1.0f)));
    const auto inRange = _mm_andnot_si128 (_mm_or_si128 (below, above), rounded);
    const auto lowest = _mm_and_si128 (below, _mm_set1_epi32 (std::numeric_limits<int>::min()));
    const auto highestInteger = _mm_and_si128 (above, _mm_set1_epi32 (std::numeric_limits<int>::max()));
    return _mm_or_si128 (inRange, _mm_or_si128 (lowest, highestInteger));
}
} // namespace

void convertToIntegers (const float* source, int* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), toIntegers (_mm_loadu_ps (source + i)));

    if (const int rest = numSamples - i; rest > 0)
    {
        float samples[4] {};
        int integers[4];
        std::copy (source + i, source + numSamples, samples);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (integers), toIntegers (_mm_loadu_ps (samples)));
        std::copy (integers, integers + rest, destination + i);
    }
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
