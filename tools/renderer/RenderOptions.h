#pragma once

#include "RenderFailure.h"

namespace quintarelo::render
{
// The most files a batch renders at once.
constexpr int maxRenderJobs = 256;

struct RenderOptions
{
    juce::File plugin, input, output, picture;

    // A batch: every input into NAME.wav (and NAME.png when pictures are wanted) in the folder.
    juce::Array<juce::File> inputs;
    juce::File outputFolder;
    bool picturesWanted = false;
    int jobs = 0; // files rendered at once; 0 for one per core

    bool isBatch() const noexcept { return outputFolder != juce::File(); }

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
