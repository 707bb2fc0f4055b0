#pragma once

#include "FileArgument.h"

#include <vector>

namespace quintarelo::render
{
// One MIDI file and what it becomes.
struct RenderTarget
{
    FileArgument input, output, picture, onsets; // picture, onsets: none when not given

    std::vector<FileArgument> outputs() const { return { output, picture, onsets }; }
};
} // namespace quintarelo::render
