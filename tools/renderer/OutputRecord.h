#pragma once

#include "RenderOptions.h"

#include <optional>

namespace quintarelo::render
{
// What each output holds of how it was made, so that a resume can tell whether to keep it: the
// program that made it, and every option that changes what a render makes, one "name: value"
// line each, in a fixed order. Nothing of the time, the machine or the user, so that one render
// makes the same bytes wherever it runs. A WAV file keeps it in its LIST/INFO chunk (ISFT and
// ICMT), a FLAC file in Vorbis comments (software and comment), a picture in iTXt chunks
// (Software and Comment).
struct OutputRecord
{
    juce::String software, options;

    bool isEmpty() const noexcept { return software.isEmpty(); }
};

// The record of a render with the options on the instrument that Vst3Bundle names so.
OutputRecord recordOf (const RenderOptions& options, const juce::String& instrumentIdentity);

// The record a WAV, FLAC or PNG file holds; none for a file without one, or one that cannot be read.
std::optional<OutputRecord> readRecord (const std::string& path);

// Empty when both name the same options; otherwise how the first that differs differs, as
// "rate 384000 Hz, not this run's 44100 Hz".
juce::String differenceBetween (const OutputRecord& there, const OutputRecord& here);
} // namespace quintarelo::render
