/*
 * Keeps a running peak for each channel and one count, over all channels, of the samples beyond
 * full scale, block by block.
 */
#include "PeakMeter.h"

namespace quintarelo::render
{
void PeakMeter::add (const juce::AudioBuffer<float>& block)
{
    // Channels past the number the meter was made for are passed over.
    for (int channel = 0; channel < block.getNumChannels() && channel < (int) peaks.size(); ++channel)
    {
        const auto magnitude = block.getMagnitude (channel, 0, block.getNumSamples());
        peaks[(size_t) channel] = std::max (peaks[(size_t) channel], magnitude);

        // Counted only where there is any, which is seldom.
        if (magnitude > 1.0f)
        {
            // A sample of exactly 1.0 or -1.0 is not counted.
            const auto* samples = block.getReadPointer (channel);
            beyondFullScale += std::count_if (samples, samples + block.getNumSamples(), [] (float s) { return std::abs (s) > 1.0f; });
        }
    }
}
} // namespace quintarelo::render
