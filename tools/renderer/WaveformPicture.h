#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace quintarelo::render
{
// The waveform of every channel, one lane each, over a time axis in seconds. Blocks are added as
// they are played, each reduced at once to the lowest and highest value of every pixel column.
class WaveformPicture
{
public:
    WaveformPicture (int numChannels, juce::int64 totalFrames, double sampleRate);

    void add (const juce::AudioBuffer<float>& block);

    // Needs no display. Without any font on the machine, the axis goes unlabelled.
    juce::Image draw() const;

    static constexpr int width = 1600, laneHeight = 260;

private:
    struct Column
    {
        float low = 0.0f, high = 0.0f;
        bool touched = false;
    };

    juce::Rectangle<int> plotArea() const;

    std::vector<std::vector<Column>> columns; // [channel][column]
    juce::int64 totalFrames, framesAdded = 0;
    double sampleRate;
};
} // namespace quintarelo::render
