#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace quintarelo::render
{
// How long a render plays: a fixed number of frames, or on past its least length until the
// instrument falls silent, up to a cap.
struct RenderLength
{
    juce::int64 leastFrames = 0; // every event inside
    juce::int64 mostFrames = 0;  // where a render that never falls silent ends
    // Past leastFrames, a run of this many frames exactly zero on every channel (+0.0: a -0.0 is
    // kept as played) ends the render where the run began.
    juce::int64 silentFramesToEnd = 0;

    static RenderLength fixed (juce::int64 numFrames) { return { numFrames, numFrames, 0 }; }
    bool isFixed() const noexcept { return leastFrames == mostFrames; }
};

// How a render ended.
struct RenderEnd
{
    juce::int64 numFrames = 0; // handed on to be consumed
    bool fellSilent = false;   // before the cap
};

// Where a block of numFrames frames is to be played: a buffer of that many frames, of as many
// channels as the render has.
using BlockStorage = std::function<juce::AudioBuffer<float> (int numFrames)>;

// What is done with each block once it is played, its channels and its frames.
using ConsumeBlock = std::function<void (const juce::AudioBuffer<float>&)>;
} // namespace quintarelo::render
