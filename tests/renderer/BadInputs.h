#pragma once

// The table test of inputs the renderer must refuse: one line on stderr naming the fault, a
// non-zero exit status, and the output folder left as it was, without an OUT.wav or a temporary
// file. Its cases are in BadInputTests.cpp and, for the plug-in bundles, whose loading the
// processor changes, in BadPluginTests.cpp.

#include "RendererRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quintarelo::test
{
using Arguments = std::vector<std::string>;

struct BadInput
{
    std::string name;
    std::function<Arguments (const ScratchFolder&)> prepare; // makes the files, returns the arguments
    int exitStatus;
    std::string message;
    bool meaningfulForRoot = true;
};

void PrintTo (const BadInput& c, std::ostream* os);

class BadInputs : public ::testing::TestWithParam<BadInput>
{
};

// A MIDI file of one note on each of numTracks tracks.
juce::MemoryBlock oneNoteMidi (int numTracks);

juce::MemoryBlock textBytes (const char* text);

// A valid IN.mid in the folder, by its path.
std::string validInput (const ScratchFolder& folder);

// A valid IN.mid and OUT.wav in the folder, after the given options.
std::function<Arguments (const ScratchFolder&)> withOptions (Arguments options);

// The bundle the case makes as --plugin, with a valid IN.mid and OUT.wav.
std::function<Arguments (const ScratchFolder&)> withPlugin (std::function<juce::File (const ScratchFolder&)> makeBundle);

// sl in the folder, a symbolic link to the folder sub/deep: sl/.. is sub, where the kernel goes,
// and the folder itself where ".." is taken away as text.
std::string throughALinkThenUp (const ScratchFolder& folder, const std::string& name);
} // namespace quintarelo::test
