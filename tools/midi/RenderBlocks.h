#pragma once

#include "MidiSchedule.h"
#include "RenderLength.h"

#include <functional>
#include <optional>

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

    // For a player in-process, whose processor takes JUCE's buffer.
    juce::MidiBuffer toMidiBuffer() const;
};

// Plays one block into the block's channels, its events at their offsets in it.
using PlayBlock = std::function<void (juce::AudioBuffer<float>& block, const BlockEvents& events)>;

// The next event of a schedule in time order, false after the last.
using NextEvent = std::function<bool (ScheduledEvent& event)>;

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

// Without a fixed tail, a render plays on after its last event until the instrument has been
// silent for this long, and ends where that silence began; but not past the longest tail.
constexpr double silenceThatEndsARender = 0.1;
constexpr double longestTailSeconds = 60.0;

// How long a render of the schedule at sampleRate plays: tailSeconds after the last event, or,
// without them, on until the instrument falls silent; every event within.
RenderLength lengthToRender (const MidiSchedule& schedule, std::optional<double> tailSeconds, int sampleRate);

// The most events one call of play() hands on. A block with more keeps its last ones, and those
// before them are played first in blocks of no frames at the block's first frame, at offset 0
// there, in order: a plug-in built on JUCE puts each event of a call into a buffer by walking
// past the ones before it at the same offset or earlier, so that a call's time grows with the
// square of its events. An instrument that starts its notes with their block, as Quintarelo
// does, plays the same; one that honours offsets plays those first events early, within the block.
constexpr size_t mostEventsPerBlock = 1024;

// Plays the frames the length asks for in blocks of at most blockSize (the last one shorter),
// ending where blockEnds says, each into the storage blockStorage gives for it, of numChannels
// channels. Hands every block to consume as soon as it is played; past the least length, only
// the frames up to the last that sounds, once it is known to sound.
RenderEnd renderBlocks (const PlayBlock& play,
                        const BlockStorage& blockStorage,
                        int numChannels,
                        const NextEvent& nextEvent,
                        int blockSize,
                        BlockEnds blockEnds,
                        const RenderLength& length,
                        const ConsumeBlock& consume);

// The same, every block played into one buffer.
RenderEnd renderBlocks (const PlayBlock& play,
                        int numChannels,
                        const NextEvent& nextEvent,
                        int blockSize,
                        BlockEnds blockEnds,
                        const RenderLength& length,
                        const ConsumeBlock& consume);
} // namespace quintarelo::render
