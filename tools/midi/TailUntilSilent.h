#pragma once

#include "RenderLength.h"

#include <optional>

namespace quintarelo::render
{
// The blocks a render plays past its least length when it plays on until the instrument falls
// silent. Each is played into a buffer of its own, and its frames are handed on to storage and
// consume only up to the last that sounds, the silence before it included, since the silence
// after it may be where the render ends: a run of silence as long as the length asks for ends it
// where the run began.
class TailUntilSilent
{
public:
    TailUntilSilent (const RenderLength& length, int numChannels, int blockSize, const BlockStorage& storage, const ConsumeBlock& consume);

    // Whether a block that ends at the frame end is one of the tail's.
    bool holds (juce::int64 end) const noexcept { return ! length.isFixed() && end > length.leastFrames; }

    // Where the tail's next block, of numFrames frames, is played.
    juce::AudioBuffer<float> blockFor (int numFrames);

    // Hands on what of the block, played from the frame start, is known to be kept.
    void played (const juce::AudioBuffer<float>& block, juce::int64 start);

    // Whether the render has been silent long enough to end.
    bool hasFallenSilent() const noexcept;

    // How the render ended, framesPlayed into it: one that never fell silent keeps every frame it
    // played, the silence at its end included.
    RenderEnd end (juce::int64 framesPlayed);

private:
    // Hands on numFrames frames of source from its frame first, or silence without a source.
    void handOn (const juce::AudioBuffer<float>* source, int first, juce::int64 numFrames);

    const RenderLength length;
    const int blockSize;
    const BlockStorage& storage;
    const ConsumeBlock& consume;
    juce::AudioBuffer<float> scratch;
    std::optional<juce::int64> kept; // frames handed on, once the tail has begun
    juce::int64 silentRun = 0;       // frames played after those, all silent
};
} // namespace quintarelo::render
