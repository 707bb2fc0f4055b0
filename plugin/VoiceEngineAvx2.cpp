// Built with AVX2 and without fused multiply-add or contraction, so that every product is
// rounded before it is added, as on the baseline path. Includes nothing that could emit a
// function another unit would share: such a copy, if the linker kept it, would run AVX2
// instructions on processors without them.

#include "MixingPath.h"

#include <immintrin.h>

namespace
{
struct Avx2Kernel
{
    template <size_t numVoices, size_t numChannels>
    static void add (float* const* outputs, const VoiceGroup& group, int begin, int end)
    {
        // Local copies, which the stores into the output cannot be taken to change.
        float* channels[numChannels];
        const float* sources[numChannels][numVoices];
        __m256 wideGains[numVoices];
        __m128 gains[numVoices];

        for (size_t channel = 0; channel < numChannels; ++channel)
            channels[channel] = outputs[channel];

        for (size_t v = 0; v < numVoices; ++v)
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
                sources[channel][v] = group.sources[channel][v];

            wideGains[v] = _mm256_set1_ps (group.gains[v]);
            gains[v] = _mm_set1_ps (group.gains[v]);
        }

        int frame = begin;

        for (; frame + 8 <= end; frame += 8)
            for (size_t channel = 0; channel < numChannels; ++channel)
            {
                auto sum = _mm256_loadu_ps (channels[channel] + frame);

                for (size_t v = 0; v < numVoices; ++v)
                    sum = _mm256_add_ps (sum, _mm256_mul_ps (_mm256_loadu_ps (sources[channel][v] + frame), wideGains[v]));

                _mm256_storeu_ps (channels[channel] + frame, sum);
            }

        if (frame + 4 <= end)
        {
            for (size_t channel = 0; channel < numChannels; ++channel)
            {
                auto sum = _mm_loadu_ps (channels[channel] + frame);

                for (size_t v = 0; v < numVoices; ++v)
                    sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (sources[channel][v] + frame), gains[v]));

                _mm_storeu_ps (channels[channel] + frame, sum);
            }

            frame += 4;
        }

        for (; frame < end; ++frame)
            for (size_t channel = 0; channel < numChannels; ++channel)
            {
                auto sum = _mm_load_ss (channels[channel] + frame);

                for (size_t v = 0; v < numVoices; ++v)
                    sum = _mm_add_ss (sum, _mm_mul_ss (_mm_load_ss (sources[channel][v] + frame), gains[v]));

                _mm_store_ss (channels[channel] + frame, sum);
            }
    }
};
} // namespace

void mixVoiceGroupAvx2 (float* const* outputs, int numOutputs, VoiceGroup& group)
{
    mixGroupWith<Avx2Kernel> (outputs, numOutputs, group);
}
