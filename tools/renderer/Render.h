#pragma once

#include "MidiSchedule.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace quintarelo::render
{
// Plays totalFrames frames through a prepared instance in blocks of blockSize (the last one
// shorter), each MIDI event in the block it falls in at its offset there. Hands every block's
// main output (its channels, its frames) to consume as soon as it is played.
void renderBlocks (juce::AudioPluginInstance& instance,
                   const MidiSchedule& schedule,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);
} // namespace quintarelo::render
