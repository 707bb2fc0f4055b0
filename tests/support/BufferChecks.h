#pragma once

#include "DrumEngineModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace quintarelo::test
{
// Equal sizes and the same bits in every sample; on failure, the first place that differs.
::testing::AssertionResult sameBits (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected);

// Every sample of the channels from firstChannel on is zero.
bool isSilent (const juce::AudioBuffer<float>& buffer, int firstChannel = 0);

// The same events at the same frames, byte for byte.
::testing::AssertionResult sameEvents (const juce::MidiBuffer& actual, const juce::MidiBuffer& expected);

// The same voices in the same order, at the same positions, with the same bits of gain.
::testing::AssertionResult sameVoices (const std::vector<DrumEngineModel::Voice>& actual, const std::vector<DrumEngineModel::Voice>& expected);
} // namespace quintarelo::test
