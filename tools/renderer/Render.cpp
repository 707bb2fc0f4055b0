#include "Render.h"

namespace quintarelo::render
{
void renderBlocks (juce::AudioPluginInstance& instance,
                   const MidiSchedule& schedule,
                   int blockSize,
                   juce::int64 totalFrames,
                   const std::function<void (const juce::AudioBuffer<float>&)>& consume)
{
    const int numChannels = std::max (instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels());
    const int numOutputs = instance.getMainBusNumOutputChannels();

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
        instance.processBlock (block, midi);

        consume (juce::AudioBuffer<float> (block.getArrayOfWritePointers(), numOutputs, numFrames));
    }
}
} // namespace quintarelo::render
