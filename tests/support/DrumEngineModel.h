#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::test
{
// The resource names of the kit, in the order the processor must hold them.
extern const char* const slotResourceNames[12];

// The twelve embedded samples decoded straight from the resources, in slot order.
std::vector<juce::AudioBuffer<float>> decodeKit();

// The drum engine written the plain way: for every frame, every voice in list order, a
// finished voice removed when it is next visited. What the plug-in plays must match it bit for bit.
class DrumEngineModel
{
public:
    struct Voice
    {
        int position;
        int slot;
        float gain;
    };

    explicit DrumEngineModel (std::vector<juce::AudioBuffer<float>> samples);

    void process (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi);
    void reset() { voices.clear(); }

    // The voices still listed, in order, including any that played their last frame at the
    // end of the last block.
    const std::vector<Voice>& getVoices() const noexcept { return voices; }

private:
    std::vector<juce::AudioBuffer<float>> samples;
    std::vector<Voice> voices;
};
// A note-on at its frame in a whole render.
struct FrameNote
{
    juce::int64 frame;
    juce::MidiMessage message;
};

// The model played in blocks of blockSize frames, the last one shorter, the way a host or the
// renderer hands them on: every note in the block it falls in, at its offset there. A host whose
// blocks do not start at the render's start hands on a shorter first block, of firstBlockSize.
juce::AudioBuffer<float> playModelInBlocks (const std::vector<FrameNote>& notes, juce::int64 totalFrames, int blockSize, int firstBlockSize = 0);

// The model with every note sounding from its own frame, as the renderer plays a file unless it
// is given fixed blocks: in blocks of one frame.
juce::AudioBuffer<float> playModelAtTheirFrames (const std::vector<FrameNote>& notes, juce::int64 totalFrames);

// How long a render that plays on until the kit falls silent lasts: to the last frame of sound of
// the note that sounds last, each sample's sound ending with its last frame that is not zero, or
// to leastFrames where that is later. With blocks of blockSize, every note starts with its block.
juce::int64 framesUntilSilent (const std::vector<FrameNote>& notes, juce::int64 leastFrames, int blockSize = 1);
} // namespace quintarelo::test
