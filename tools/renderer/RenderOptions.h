#pragma once

#include "RenderFailure.h"

namespace quintarelo::render
{
struct RenderOptions
{
    juce::File plugin, input, output, picture;
    int sampleRate = 44100;
    int blockSize = 512;
    double tailSeconds = 2.0;
    int bits = 24;
    bool force = false;
    bool helpWanted = false;
};

juce::String usage();

// The bundle the build produced, else the one installed in ~/.vst3, else the system-wide one.
juce::File defaultPlugin();

// Throws a RenderFailure with usageExitStatus for anything it cannot accept.
RenderOptions parseOptions (const juce::StringArray& arguments);
} // namespace quintarelo::render
