/*
 * Keeps a running maximum per channel across blocks, ignoring channels beyond the count the meter
 * was built with.
 */
#include "PeakMeter.h"

namespace quintarelo::render
{
void PeakMeter::add (const juce::AudioBuffer<float>& block)
{
    for (int channel = 0; channel < block.getNumChannels() && channel < (int) peaks.size(); ++channel)
        peaks[(size_t) channel] = std::max (peaks[(size_t) channel], block.getMagnitude (channel, 0, block.getNumSamples()));
}
} // namespace quintarelo::render
