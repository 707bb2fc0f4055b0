#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::render
{
// The largest magnitude seen on each channel, and how many samples lay beyond full scale.
class PeakMeter
{
public:
    explicit PeakMeter (int numChannels) : peaks ((size_t) numChannels, 0.0f) {}

    void add (const juce::AudioBuffer<float>& block);

    const std::vector<float>& getPeaks() const noexcept { return peaks; }
    juce::int64 getSamplesBeyondFullScale() const noexcept { return beyondFullScale; }

private:
    std::vector<float> peaks;
    juce::int64 beyondFullScale = 0;
};
} // namespace quintarelo::render
