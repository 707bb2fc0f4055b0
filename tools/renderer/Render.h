#pragma once

#include "MidiSchedule.h"

#include <functional>

namespace quintarelo::render
{
// Plays one block into the block's channels, the block's events at their offsets in the buffer.
using PlayBlock = std::function<void (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi)>;

// The next event of a schedule in time order, false after the last.
using NextEvent = std::function<bool (ScheduledEvent& event)>;

// Where a block of numFrames frames is to be played: a buffer of that many frames, of as many
// channels as the render has.
using BlockStorage = std::function<juce::AudioBuffer<float> (int numFrames)>;

// Plays totalFrames frames in blocks of blockSize (the last one shorter), each into the storage
// blockStorage gives for it and each MIDI event in the block it falls in at its offset there.
// Hands every block (its channels, its frames) to consume as soon as it is played.
void renderBlocks (const PlayBlock& play,
                   const BlockStorage& blockStorage,
                   const NextEvent& nextEvent,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);

// The same, every block played into one buffer of numChannels channels.
void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const NextEvent& nextEvent,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);
} // namespace quintarelo::render
