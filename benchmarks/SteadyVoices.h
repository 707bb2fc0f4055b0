#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace quintarelo::benchmarks
{
// The MIDI that keeps a number of voices sounding: before each block, note-ons for as many voices
// as have gone, cycling through the twelve drums. The list fills up gradually over the length of
// the longest sample, so that voices of one drum are spread over its length rather than in step.
class SteadyVoices
{
public:
    SteadyVoices (int numVoices, std::vector<int> sampleLengths);

    // The note-ons for the next block, given how many voices the engine lists now. Inline, and
    // without a call once the list is full and no voice has gone, so that what the harness does
    // between blocks adds next to nothing to a short block's time.
    juce::MidiBuffer& nextMidi (size_t numListed, int numFrames)
    {
        framesSoFar += numFrames;

        if (framesSoFar >= longestSample && numListed >= (size_t) numVoices && midi.cbegin() == midi.cend())
            return midi;

        return topUp (numListed);
    }

    // Whether the list has been full for as long as the longest sample lasts.
    bool isSteady() const noexcept { return framesSoFar >= 2 * longestSample; }

    // Frames that voices still have to play, summed over a list of voices.
    template <typename Voices>
    std::int64_t framesToPlay (const Voices& voices) const
    {
        std::int64_t frames = 0;
        for (const auto& voice : voices)
            frames += sampleLengths[(size_t) voice.slot] - voice.position;
        return frames;
    }

    // Frames that the voices started so far will play in all.
    std::int64_t framesStarted() const noexcept { return startedFrames; }

private:
    juce::MidiBuffer& topUp (size_t numListed);

    int numVoices;
    std::vector<int> sampleLengths;
    std::int64_t longestSample = 0;
    std::int64_t framesSoFar = 0;
    std::int64_t startedFrames = 0;
    int nextSlot = 0;
    juce::MidiBuffer midi;
};
} // namespace quintarelo::benchmarks
