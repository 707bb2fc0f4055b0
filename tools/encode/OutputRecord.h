#pragma once

#include <juce_core/juce_core.h>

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
} // namespace quintarelo::render
