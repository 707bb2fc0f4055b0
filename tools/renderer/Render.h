#pragma once

#include "MidiSchedule.h"

#include <functional>

namespace quintarelo::render
{
// Plays one block into the block's channels, the block's events at their offsets in the buffer.
using PlayBlock = std::function<void (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)>;

// Plays totalFrames frames of numChannels channels in blocks of blockSize (the last one
// shorter), each MIDI event in the block it falls in at its offset there. Hands every block (its
// channels, its frames) to consume as soon as it is played.
void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const MidiSchedule& schedule,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);
} // namespace quintarelo::render
