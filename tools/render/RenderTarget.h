#pragma once

#include "FileArgument.h"

namespace quintarelo::render
{
// One MIDI file and what it becomes.
struct RenderTarget
{
    FileArgument input, output, picture; // picture: none when not given
};
} // namespace quintarelo::render
