#include "Render.h"

namespace quintarelo::render
{
void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const NextEvent& nextEvent,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    ScheduledEvent pending;
    bool hasPending = nextEvent (pending);

    for (juce::int64 start = 0; start < totalFrames; start += blockSize)
    {
        const auto numFrames = (int) std::min<juce::int64> (blockSize, totalFrames - start);
        const auto end = start + numFrames;

        midi.clear();

        for (; hasPending && pending.frame < end; hasPending = nextEvent (pending))
            midi.addEvent (pending.message, (int) (pending.frame - start));

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numFrames);
        block.clear();
        play (block, midi);
        consume (block);
    }
}
} // namespace quintarelo::render
