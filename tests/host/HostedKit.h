#pragma once

#include "BufferChecks.h"
#include "DrumKitModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace quintarelo::test
{
struct TimedMessage
{
    juce::MidiMessage message;
    int offset = 0;
};

struct Block
{
    int numFrames;
    std::vector<TimedMessage> messages;
};

// A note-on with a MIDI channel of 1 to 16, at a frame of its block.
TimedMessage on (int channel, int note, int velocity, int offset = 0);

juce::MidiBuffer midiOf (const std::vector<TimedMessage>& messages);

// The bundle's one plug-in, as JUCE's VST 3 hosting describes it.
juce::PluginDescription describeBundle();

// A fresh instance of the bundle's plug-in, prepared to play.
std::unique_ptr<juce::AudioPluginInstance> loadKit (double sampleRate, int maxBlockSize);

// Plays a block through a hosted instance the way a host does: a buffer for every output channel
// and the MIDI in a buffer that comes back holding whatever MIDI the plug-in sent.
juce::AudioBuffer<float> playHosted (juce::AudioPluginInstance& instance, const Block& block, juce::MidiBuffer& midiOut);

juce::AudioBuffer<float> playModel (DrumEngineModel& model, const Block& block);
} // namespace quintarelo::test
