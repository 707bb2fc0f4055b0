/*
 * Cuts a render into blocks and gives each the events that fall in it. For each block,
 * renderBlocks settles the end, takes storage, clears it, plays and hands the result to consume.
 * Events must arrive in frame order, and those at or past totalFrames are not played.
 */
#include "Render.h"

#include <algorithm>

namespace quintarelo::render
{
juce::MidiBuffer BlockEvents::toMidiBuffer() const
{
    juce::MidiBuffer midi;

    // addEvent puts an event after those already at its position, so events sharing an offset keep
    // their order.
    for (const auto& event : *this)
        midi.addEvent (event.message, event.offset);

    return midi;
}

void renderBlocks (const PlayBlock& play,
                   const BlockStorage& blockStorage,
                   const NextEvent& nextEvent,
                   int blockSize,
                   BlockEnds blockEnds,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    std::vector<BlockEvent> events;
    ScheduledEvent pending;
    // One event is held ahead, so that it can end a block before it is played.
    bool hasPending = nextEvent (pending);

    for (juce::int64 start = 0, end; start < totalFrames; start = end)
    {
        end = std::min (start + blockSize, totalFrames);
        events.clear();

        const auto takeEventsBefore = [&] (juce::int64 frame) {
            for (; hasPending && pending.frame < frame; hasPending = nextEvent (pending))
                events.push_back ({ std::move (pending.message), (int) (pending.frame - start) });
        };

        if (blockEnds == BlockEnds::atEvents)
        {
            // Takes the events at start itself. What is pending then lies later, so the block
            // keeps at least one frame: with blocks of 512 and an event at 100, the first block is
            // 100 frames long.
            takeEventsBefore (start + 1);

            if (hasPending)
                end = std::min (end, pending.frame);
        }
        else
        {
            // An event at frame 700 in a block starting at 512 gets offset 188.
            takeEventsBefore (end);
        }

        auto block = blockStorage ((int) (end - start));
        block.clear();
        size_t played = 0;

        // The block keeps its last events; those before them go first, at the block's first
        // frame, which a block of no frames shares.
        if (events.size() > mostEventsPerBlock)
        {
            juce::AudioBuffer<float> noFrames (block.getArrayOfWritePointers(), block.getNumChannels(), 0);
            const auto handedOnFirst = events.size() - mostEventsPerBlock;

            std::for_each (events.begin(), events.begin() + (ptrdiff_t) handedOnFirst, [] (auto& event) { event.offset = 0; });

            // With a limit of 4 and 10 events, 6 go first in calls of 4 and 2, and the last 4 go
            // with the block.
            for (size_t count; played < handedOnFirst; played += count)
            {
                count = std::min (mostEventsPerBlock, handedOnFirst - played);
                play (noFrames, { events.data() + played, count });
            }
        }

        play (block, { events.data() + played, events.size() - played });
        consume (block);
    }
}

void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const NextEvent& nextEvent,
                   int blockSize,
                   BlockEnds blockEnds,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    // Each block is a view of the same memory, so consume must use or copy the samples before it
    // returns.
    const auto storage = [&buffer] (int numFrames) { return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numFrames); };
    renderBlocks (play, storage, nextEvent, blockSize, blockEnds, totalFrames, consume);
}
} // namespace quintarelo::render
