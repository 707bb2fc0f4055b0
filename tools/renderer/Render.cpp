#include "Render.h"

namespace quintarelo::render
{
void renderBlocks (const PlayBlock& play,
                   int numChannels,
                   const MidiSchedule& schedule,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    auto nextEvent = schedule.events.begin();

    for (juce::int64 start = 0; start < totalFrames; start += blockSize)
    {
        const auto numFrames = (int) std::min<juce::int64> (blockSize, totalFrames - start);
        const auto end = start + numFrames;

        midi.clear();

        for (; nextEvent != schedule.events.end() && nextEvent->frame < end; ++nextEvent)
            midi.addEvent (nextEvent->message, (int) (nextEvent->frame - start));

        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, numFrames);
        block.clear();
        play (block, midi);
        consume (block);
    }
}
} // namespace quintarelo::render
