#pragma once

#include "MidiSchedule.h"

#include <functional>

namespace quintarelo::render
{
// Plays one block into the block's channels, the block's events at their offsets in the buffer.
using PlayBlock = std::function<void (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)>;

// The next event of a schedule in time order, false after the last.
using NextEvent = std::function<bool (ScheduledEvent& event)>;

// Plays totalFrames frames of numChannels channels in blocks of blockSize (the last one
// shorter), each MIDI event in the block it falls in at its offset there. Hands every block (its
// channels, its frames) to consume as soon as it is played.
void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const NextEvent& nextEvent,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);
} // namespace quintarelo::render
