/*
 * Cuts a render into blocks and gives each its events and a buffer to play into. The loop keeps
 * one event read ahead in pending, which tells it where a block has to end. Blocks that the tail
 * holds are played into the tail's own buffer and reach consume through it; the others go to
 * consume directly. The tail also stops the loop early once the instrument has fallen silent.
 */
#include "RenderBlocks.h"

#include "TailUntilSilent.h"

#include <algorithm>

namespace quintarelo::render
{
juce::MidiBuffer BlockEvents::toMidiBuffer() const
{
    juce::MidiBuffer midi;

    for (const auto& event : *this)
        midi.addEvent (event.message, event.offset);

    return midi;
}

RenderLength lengthToRender (const MidiSchedule& schedule, std::optional<double> tailSeconds, int sampleRate)
{
    if (tailSeconds)
        return RenderLength::fixed (schedule.framesToRender (*tailSeconds));

    // At 48000 Hz the silence that ends a render is 4800 frames.
    return { schedule.framesToRender (0.0), schedule.framesToRender (longestTailSeconds), std::llround (silenceThatEndsARender * sampleRate) };
}

RenderEnd renderBlocks (const PlayBlock& play,
                        const BlockStorage& blockStorage,
                        int numChannels,
                        const NextEvent& nextEvent,
                        int blockSize,
                        BlockEnds blockEnds,
                        const RenderLength& length,
                        const ConsumeBlock& consume)
{
    std::vector<BlockEvent> events;
    ScheduledEvent pending;
    bool hasPending = nextEvent (pending);
    TailUntilSilent tail (length, numChannels, blockSize, blockStorage, consume);
    juce::int64 start = 0;

    for (juce::int64 end; start < length.mostFrames && ! tail.hasFallenSilent(); start = end)
    {
        end = std::min (start + blockSize, length.mostFrames);
        events.clear();

        // Leaves the first event at or after the frame in pending, for a later block. Offsets
        // count from start: in fixed blocks of 512, an event at frame 700 gets offset 188.
        const auto takeEventsBefore = [&] (juce::int64 frame) {
            for (; hasPending && pending.frame < frame; hasPending = nextEvent (pending))
                events.push_back ({ std::move (pending.message), (int) (pending.frame - start) });
        };

        if (blockEnds == BlockEnds::atEvents)
        {
            // Taking the events on start first leaves pending beyond it, so the cut below still
            // gives a block of at least one frame. With events at 0 and 100 and a blockSize of
            // 512, the first block ends at 100.
            takeEventsBefore (start + 1);

            if (hasPending)
                end = std::min (end, pending.frame);
        }
        else
        {
            takeEventsBefore (end);
        }

        const bool inTheTail = tail.holds (end);
        auto block = inTheTail ? tail.blockFor ((int) (end - start)) : blockStorage ((int) (end - start));
        block.clear();
        size_t played = 0;

        // The block keeps its last events; those before them go first, at the block's first
        // frame, which a block of no frames shares.
        if (events.size() > mostEventsPerBlock)
        {
            juce::AudioBuffer<float> noFrames (block.getArrayOfWritePointers(), block.getNumChannels(), 0);
            const auto handedOnFirst = events.size() - mostEventsPerBlock;

            std::for_each (events.begin(), events.begin() + (ptrdiff_t) handedOnFirst, [] (auto& event) { event.offset = 0; });

            // Of 2500 events, 1476 go first, in calls of 1024 and 452; the last 1024 go with the
            // block itself.
            for (size_t count; played < handedOnFirst; played += count)
            {
                count = std::min (mostEventsPerBlock, handedOnFirst - played);
                play (noFrames, { events.data() + played, count });
            }
        }

        play (block, { events.data() + played, events.size() - played });

        if (inTheTail)
            tail.played (block, start);
        else
            consume (block);
    }

    return tail.end (start);
}

RenderEnd renderBlocks (const PlayBlock& play,
                        int numChannels,
                        const NextEvent& nextEvent,
                        int blockSize,
                        BlockEnds blockEnds,
                        const RenderLength& length,
                        const ConsumeBlock& consume)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    // Refers to buffer's channels without owning them, so each block overwrites the one before and
    // consume must be done with the samples when it returns.
    const auto storage = [&buffer] (int numFrames) { return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numFrames); };
    return renderBlocks (play, storage, numChannels, nextEvent, blockSize, blockEnds, length, consume);
}
} // namespace quintarelo::render
