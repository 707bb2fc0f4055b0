#pragma once

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "MidiScenarios.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace quintarelo::test
{
// The bundle's one plug-in, as JUCE's VST 3 hosting describes it.
juce::PluginDescription describeBundle();

// A fresh instance of the bundle's plug-in, prepared to play.
std::unique_ptr<juce::AudioPluginInstance> loadKit (double sampleRate, int maxBlockSize);

// Plays a block through a hosted instance the way a host does: a buffer for every output channel,
// holding a value the plug-in never plays, so that a frame it adds to or leaves alone shows, and
// the MIDI in a buffer that comes back holding whatever MIDI the plug-in sent.
juce::AudioBuffer<float> playHosted (juce::AudioPluginInstance& instance, const Block& block, juce::MidiBuffer& midiOut);

inline constexpr float unplayed = -1234.5f;

juce::AudioBuffer<float> playModel (DrumEngineModel& model, const Block& block);
} // namespace quintarelo::test
