/*
 * Cuts a render into blocks and hands each one the events that fall inside it. One event is read
 * ahead into pending, because only its frame tells whether it belongs to this block or a later
 * one. Each block is cleared, played and then consumed, in that order.
 */
#include "Render.h"

namespace quintarelo::render
{
void renderBlocks (const PlayBlock& play,
                   const BlockStorage& blockStorage,
                   const NextEvent& nextEvent,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    juce::MidiBuffer midi;
    ScheduledEvent pending;
    bool hasPending = nextEvent (pending);

    for (juce::int64 start = 0; start < totalFrames; start += blockSize)
    {
        // With 1000 frames in blocks of 512, the second block has 488 frames, and an event at
        // frame 600 lands at offset 88.
        const auto numFrames = (int) std::min<juce::int64> (blockSize, totalFrames - start);
        const auto end = start + numFrames;

        midi.clear();

        for (; hasPending && pending.frame < end; hasPending = nextEvent (pending))
            midi.addEvent (pending.message, (int) (pending.frame - start));

        auto block = blockStorage (numFrames);
        block.clear();
        play (block, midi);
        consume (block);
    }
}

void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const NextEvent& nextEvent,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    const auto storage = [&buffer] (int numFrames) { return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numFrames); };
    renderBlocks (play, storage, nextEvent, blockSize, totalFrames, consume);
}
} // namespace quintarelo::render
