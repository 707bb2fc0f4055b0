#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quintarelo::render
{
// The first instrument in a VST 3 bundle, created through JUCE's VST 3 hosting, with every bus
// enabled and prepared for offline rendering. Throws a RenderFailure naming the bundle when it is
// not a bundle, holds no instrument, or will not load.
std::unique_ptr<juce::AudioPluginInstance> loadInstrument (const juce::File& bundle, double sampleRate, int blockSize);
} // namespace quintarelo::render
