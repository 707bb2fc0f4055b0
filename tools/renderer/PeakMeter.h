#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::render
{
// The largest magnitude seen on each channel.
class PeakMeter
{
public:
    explicit PeakMeter (int numChannels) : peaks ((size_t) numChannels, 0.0f) {}

    void add (const juce::AudioBuffer<float>& block);

    const std::vector<float>& getPeaks() const noexcept { return peaks; }

private:
    std::vector<float> peaks;
};
} // namespace quintarelo::render
