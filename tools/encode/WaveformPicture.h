#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quintarelo::render
{
// The waveform of every channel, one lane each, over a time axis in seconds, of all the frames
// added, however many: the picture is drawn once the render has ended, when its length is known.
// Blocks are reduced as they are added to the lowest and highest value of each run of frames,
// runs of a power of two frames, two merged into one whenever there are too many to keep, so that
// memory stays the same however long the render.
class WaveformPicture
{
public:
    WaveformPicture (int numChannels, double sampleRate);

    void add (const juce::AudioBuffer<float>& block);

    // Needs no display. Without any font on the machine, the axis goes unlabelled.
    juce::Image draw() const;

    static constexpr int width = 1600, laneHeight = 260;

private:
    juce::Rectangle<int> plotArea() const;
    void mergeRunsInPairs();

    std::vector<std::vector<juce::Range<float>>> runs; // [channel][run]
    int framesPerRunShift = 0;                         // each run holds 1 << this many frames
    juce::int64 framesAdded = 0;
    double sampleRate;
};
} // namespace quintarelo::render
