#pragma once

#include "RendererRun.h"

#include <string>
#include <vector>

namespace quintarelo::test
{
// A bar of sixteenth notes over the whole kit at 120 bpm: 2 s of hits, then the tail, on until
// the kit falls silent unless a --tail is given.
juce::File writeGroove (const juce::File& file);

// The options, then the built bundle as --plugin, the groove and groove.wav in the folder.
std::vector<std::string> renderArguments (const ScratchFolder& folder, std::vector<std::string> options);
} // namespace quintarelo::test
