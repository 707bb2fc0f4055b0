#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// "L" and "R" for a stereo pair, channel numbers from 1 otherwise.
inline juce::String channelName (int channel, int numChannels)
{
    if (numChannels == 2)
        return channel == 0 ? "L" : "R";

    return juce::String (channel + 1);
}
} // namespace quintarelo::render
