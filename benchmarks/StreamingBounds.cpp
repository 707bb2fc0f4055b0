#include "StreamingBounds.h"

namespace quintarelo::benchmarks
{
namespace
{
// Left to the compiler to vectorise; the restrict qualifiers tell it that nothing overlaps.
void addFour (float* __restrict out,
              const float* __restrict a, const float* __restrict b, const float* __restrict c, const float* __restrict d,
              float ga, float gb, float gc, float gd, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        out[i] = out[i] + a[i] * ga + b[i] * gb + c[i] * gc + d[i] * gd;
}
} // namespace

StreamingBounds::StreamingBounds (const std::vector<juce::AudioBuffer<float>>& kit, int numVoices, int frames)
    : numFrames (frames)
{
    // Voices spread over the drums and over each sample, as sounding voices are.
    for (int v = 0; v < numVoices; ++v)
    {
        const auto& sample = kit[(size_t) v % kit.size()];
        const int room = sample.getNumSamples() - numFrames;
        voices.push_back ({ &sample, room > 0 ? (int) (((long) v * 7919) % room) : 0, 0.6f });
    }
}

void StreamingBounds::clear (float* const* output) const
{
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::clear (output[channel], numFrames);
}

const float* StreamingBounds::source (const Voice& voice, int channel) const
{
    return voice.sample->getReadPointer (channel, voice.position);
}

void StreamingBounds::addOne (float* const* output, const Voice& voice) const
{
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::addWithMultiply (output[channel], source (voice, channel), voice.gain, numFrames);
}

// Each voice moves on by a block, and starts again from the top when the next would not fit.
void StreamingBounds::advance()
{
    for (auto& voice : voices)
    {
        voice.position += numFrames;
        if (voice.position + numFrames > voice.sample->getNumSamples())
            voice.position = 0;
    }
}

void StreamingBounds::mixOnePerPass (float* const* output)
{
    clear (output);

    for (const auto& voice : voices)
        addOne (output, voice);

    advance();
}

void StreamingBounds::mixFourPerPass (float* const* output)
{
    clear (output);
    size_t v = 0;

    for (; v + 4 <= voices.size(); v += 4)
        for (int channel = 0; channel < 2; ++channel)
            addFour (output[channel],
                     source (voices[v], channel), source (voices[v + 1], channel),
                     source (voices[v + 2], channel), source (voices[v + 3], channel),
                     voices[v].gain, voices[v + 1].gain, voices[v + 2].gain, voices[v + 3].gain,
                     numFrames);

    for (; v < voices.size(); ++v)
        addOne (output, voices[v]);

    advance();
}
} // namespace quintarelo::benchmarks
