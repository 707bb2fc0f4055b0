#pragma once

#include "OutputRecord.h"
#include "RenderOptions.h"

#include <optional>

namespace quintarelo::render
{
// The program and its version, as each output records them and --version prints them.
juce::String versionLine();

// The record of a render with the options on the instrument that Vst3Bundle names so.
OutputRecord recordOf (const RenderOptions& options, const juce::String& instrumentIdentity);

// The record a WAV, FLAC or PNG file holds; none for a file without one, or one that cannot be read.
std::optional<OutputRecord> readRecord (const std::string& path);

// Empty when both name the same options; otherwise how the first that differs differs, as
// "rate 384000 Hz, not this run's 44100 Hz".
juce::String differenceBetween (const OutputRecord& there, const OutputRecord& here);
} // namespace quintarelo::render
