#pragma once

#include "RenderTarget.h"

#include <vector>

namespace quintarelo::render
{
// Throws a RenderFailure with usageExitStatus, naming both, when an output of any target would
// replace any target's input: when it is the input's entry in its folder, reached by any path
// (through ./ and ../, folders that are symbolic links, relative or absolute), or the entry that
// the input's symbolic links lead to. An output named by a link of its own to an input, hard or
// symbolic, is another entry: it is renamed over, and the input stays as it is.
// A list of inputs given beside the targets counts as an input.
void refuseOutputsOverInputs (const std::vector<RenderTarget>& targets, const FileArgument& inputList = {});

// Throws a RenderFailure with usageExitStatus, naming both, when two outputs of the targets are
// one file: one entry in a folder by any path to it, or one stream (standard output, a FIFO, a
// device), by whatever name.
void refuseOutputsNamedTwice (const std::vector<RenderTarget>& targets);
} // namespace quintarelo::render
