#pragma once

#include "RenderFailure.h"

#include <optional>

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

// Where the renderer looks for the instrument when no --plugin is given.
struct PluginSearch
{
    // The bundle of the build tree the program runs from, where that tree lays it out; none for the
    // program that is installed, which looks only where hosts look.
    std::optional<juce::File> buildBundle;

    // The first that exists of the build's bundle, ~/.vst3/Quintarelo.vst3 and
    // /usr/lib/vst3/Quintarelo.vst3; the user's when none does.
    juce::File find() const;
};

// The --help text, made by the parser from its options.
juce::String usage (const PluginSearch& search);

// Throws a RenderFailure with usageExitStatus for anything it cannot accept.
RenderOptions parseOptions (const juce::StringArray& arguments, const PluginSearch& search);
} // namespace quintarelo::render
