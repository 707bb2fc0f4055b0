/*
 * Finds the plug-in through JUCE's VST 3 hosting, creates a prepared instance, and renders single
 * blocks through it or the model. Both players build their MIDI from the same Block, so tests can
 * compare their outputs. Voices carry over between calls, so both need the same blocks in the same
 * order.
 */
#include "HostedKit.h"

namespace quintarelo::test
{
juce::PluginDescription describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, QUINTARELO_BUNDLE_PATH);

    if (types.size() != 1)
    {
        ADD_FAILURE() << "expected one plug-in in " << QUINTARELO_BUNDLE_PATH << ", found " << types.size();
        return {};
    }

    // Returned as a copy, since types deletes the description it owns on return.
    return *types.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadKit (double sampleRate, int maxBlockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBundle(), sampleRate, maxBlockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << error;
        return {};
    }

    // JUCE requires this before processBlock; later blocks must not exceed maxBlockSize.
    instance->prepareToPlay (sampleRate, maxBlockSize);
    return instance;
}

juce::AudioBuffer<float> playHosted (juce::AudioPluginInstance& instance, const Block& block, juce::MidiBuffer& midiOut)
{
    juce::AudioBuffer<float> output (instance.getTotalNumOutputChannels(), block.numFrames);

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        juce::FloatVectorOperations::fill (output.getWritePointer (channel), unplayed, block.numFrames);

    // Assigning drops what an earlier block left, so callers can reuse one buffer.
    midiOut = midiOf (block.messages);
    instance.processBlock (output, midiOut);
    return output;
}

juce::AudioBuffer<float> playModel (DrumEngineModel& model, const Block& block)
{
    // Two channels, to match the plug-in's stereo output.
    juce::AudioBuffer<float> output (2, block.numFrames);
    model.process (output, midiOf (block.messages));
    return output;
}
} // namespace quintarelo::test
