#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace quintarelo::test
{
// A render that a host wrote as a 32-bit float stereo WAV file at the given rate, decoded by
// JUCE; nothing, with the reason on stderr, when the file is anything else.
std::optional<juce::AudioBuffer<float>> readFloatStereoWav (const juce::File& file, int sampleRate);
} // namespace quintarelo::test
