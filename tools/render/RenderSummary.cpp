#include "RenderSummary.h"

#include <algorithm>
#include <cmath>

namespace quintarelo::render
{
juce::String peakLevel (float peak)
{
    if (peak <= 0.0f)
        return "-inf dBFS";

    const auto level = juce::Decibels::gainToDecibels ((double) peak, -1000.0);
    int decimals = 1;

    // Six suffice for the float just above 1.
    while (peak > 1.0f && decimals < 6 && std::round (level * std::pow (10.0, decimals)) == 0.0)
        ++decimals;

    return (peak > 1.0f ? "+" : "") + juce::String (level, decimals) + " dBFS";
}

juce::String clippingWarning (const RenderSummary& summary)
{
    if (summary.clippedSamples == 0)
        return {};

    const auto peak = *std::max_element (summary.peaks.begin(), summary.peaks.end());
    const auto peakDecibels = juce::Decibels::gainToDecibels (peak, -1000.0f);

    // The gain, in the tenths of a decibel the option takes, that brings the peak to full scale.
    const auto inRange = std::floor ((summary.gainDecibels - peakDecibels) * 10.0) / 10.0;

    const auto one = summary.clippedSamples == 1;
    return summary.output + ": " + juce::String (summary.clippedSamples) + (one ? " sample" : " samples") + " clipped, the peak at "
           + peakLevel (peak) + "; --gain " + juce::String (inRange, 1) + (one ? " keeps it" : " keeps them") + " in range";
}
} // namespace quintarelo::render
