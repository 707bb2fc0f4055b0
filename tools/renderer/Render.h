#pragma once

#include "MidiSchedule.h"

#include <functional>

namespace quintarelo::render
{
// A MIDI event of a block, at its offset there.
struct BlockEvent
{
    juce::MidiMessage message;
    int offset = 0;
};

// Some of a block's events, in order.
struct BlockEvents
{
    const BlockEvent* first = nullptr;
    size_t count = 0;

    const BlockEvent* begin() const noexcept { return first; }
    const BlockEvent* end() const noexcept { return first + count; }

    // For a player in-process, whose processor takes the framework's buffer.
    juce::MidiBuffer toMidiBuffer() const;
};

// Plays one block into the block's channels, its events at their offsets in it.
using PlayBlock = std::function<void (juce::AudioBuffer<float>& block, const BlockEvents& events)>;

// The next event of a schedule in time order, false after the last.
using NextEvent = std::function<bool (ScheduledEvent& event)>;

// Where a block of numFrames frames is to be played: a buffer of that many frames, of as many
// channels as the render has.
using BlockStorage = std::function<juce::AudioBuffer<float> (int numFrames)>;

// Where blocks end.
enum class BlockEnds
{
    // Before every frame that has an event, and after at most blockSize frames: each event comes
    // at the start of a block, so that an instrument that starts its notes with their block plays
    // each at its own frame.
    atEvents,
    // After every blockSize frames, as a host at that buffer size plays, each event in the block
    // it falls in at its offset there.
    fixed
};

// The most events one call of play() hands on. A block with more keeps its last ones, and those
// before them are played first in blocks of no frames at the block's first frame, at offset 0
// there, in order: a plug-in built on JUCE puts each event of a call into a buffer by walking
// past the ones before it at the same offset or earlier, so that a call's time grows with the
// square of its events. An instrument that starts its notes with their block, as Quintarelo
// does, plays the same; one that honours offsets plays those first events early, within the block.
constexpr size_t mostEventsPerBlock = 1024;

// Plays totalFrames frames in blocks of at most blockSize (the last one shorter), ending where
// blockEnds says, each into the storage blockStorage gives for it. Hands every block (its
// channels, its frames) to consume as soon as it is played.
void renderBlocks (const PlayBlock& play,
                   const BlockStorage& blockStorage,
                   const NextEvent& nextEvent,
                   int blockSize,
                   BlockEnds blockEnds,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);

// The same, every block played into one buffer of numChannels channels.
void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const NextEvent& nextEvent,
                   int blockSize,
                   BlockEnds blockEnds,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume);
} // namespace quintarelo::render
