#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::benchmarks
{
// What mixing costs with nothing else to do: every voice adds a full block of its sample, times
// its gain, to both output channels. No MIDI, no list to keep, no run that ends inside a block.
class StreamingBounds
{
public:
    StreamingBounds (const std::vector<juce::AudioBuffer<float>>& kit, int numVoices, int numFrames);

    // Clears the output, then adds the voices one per pass over the block.
    void mixOnePerPass (float* const* output);

    // Clears the output, then adds the voices four per pass over the block.
    void mixFourPerPass (float* const* output);

    long voiceFramesPerBlock() const noexcept { return (long) voices.size() * numFrames; }

private:
    struct Voice
    {
        const juce::AudioBuffer<float>* sample;
        int position;
        float gain;
    };

    void clear (float* const* output) const;
    const float* source (const Voice& voice, int channel) const;
    void addOne (float* const* output, const Voice& voice) const;
    void advance();

    std::vector<Voice> voices;
    int numFrames;
};
} // namespace quintarelo::benchmarks
