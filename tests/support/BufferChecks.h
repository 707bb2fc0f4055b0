#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

namespace quintarelo::test
{
// Equal sizes and the same bits in every sample; on failure, the first place that differs.
::testing::AssertionResult sameBits (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected);

// Every sample of the channels from firstChannel on is zero.
bool isSilent (const juce::AudioBuffer<float>& buffer, int firstChannel = 0);
} // namespace quintarelo::test
