#include "VellamoroAudioProcessor.h"

#include <algorithm>

void VellamoroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // The MIDI buffer is only read, so it leaves holding exactly the events it came with.
    startVoices (midiMessages);
    buffer.clear();
    mixVoices (buffer);
}

void VellamoroAudioProcessor::startVoices (const juce::MidiBuffer& midiMessages)
{
    constexpr float velocityScale = 1.0f / 127.0f;

    for (const auto event : midiMessages)
    {
        const auto* bytes = event.data;
        const bool isNoteOn = event.numBytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0;

        if (! isNoteOn)
            continue;

        const int slot = bytes[1] % 12;

        // A slot whose sample failed to decode has nothing to play.
        if ((size_t) slot >= sampleTable.size())
            continue;

        const float level = (float) bytes[2] * velocityScale;
        activeVoices.push_back ({ 0, slot, level * level });
    }
}

// Each frame receives its voices' contributions in list order, exactly as a frame-by-frame
// walk over the voices would add them, so mixing one voice at a time over its whole run in
// the block gives the same bits.
void VellamoroAudioProcessor::mixVoices (juce::AudioBuffer<float>& buffer)
{
    const int numFrames = buffer.getNumSamples();
    const int numOutputs = std::min (buffer.getNumChannels(), 2);
    float* const outputs[2] = { numOutputs > 0 ? buffer.getWritePointer (0) : nullptr,
                                numOutputs > 1 ? buffer.getWritePointer (1) : nullptr };
    size_t kept = 0;

    for (auto voice : activeVoices)
    {
        const auto& sample = sampleTable[(size_t) voice.slot];
        const int run = std::min (numFrames, sample.getNumSamples() - voice.position);

        if (run > 0)
        {
            // A one-channel sample plays on both outputs.
            const int lastSampleChannel = sample.getNumChannels() - 1;

            for (int channel = 0; channel < numOutputs && lastSampleChannel >= 0; ++channel)
                juce::FloatVectorOperations::addWithMultiply (outputs[channel],
                                                              sample.getReadPointer (std::min (channel, lastSampleChannel), voice.position),
                                                              voice.gain,
                                                              run);

            voice.position += run;
        }

        // Removing a finished voice now, rather than at its next visit, changes no output.
        if (voice.position < sample.getNumSamples())
            activeVoices[kept++] = voice;
    }

    activeVoices.resize (kept);
}
