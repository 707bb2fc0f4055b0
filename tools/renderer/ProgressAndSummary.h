#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quintarelo::render
{
// A progress bar on stderr, drawn only when stderr is a terminal and only once the render has
// taken a second, so short renders and logs stay quiet.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    // How much of the work is done, from 0 to 1.
    void update (double fraction);

private:
    void erase();

    const bool enabled;
    const juce::uint32 startMillis;
    juce::uint32 lastDrawMillis = 0;
    bool drawn = false;
};

struct RenderSummary
{
    juce::File output;
    juce::int64 numFrames = 0;
    double sampleRate = 0.0;
    int bits = 0;
    std::vector<float> peaks; // linear, per channel
    double renderSeconds = 0.0;
};

// One line: length, peak level in dBFS per channel, how many times faster than real time.
juce::String describe (const RenderSummary& summary);
} // namespace quintarelo::render
