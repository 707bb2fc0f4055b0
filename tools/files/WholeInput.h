#pragma once

#include "FileArgument.h"

namespace quintarelo::render
{
// The bytes of what input names, a file or standard input: all of them, or at most mostBytes
// where that is given (not negative). Throws a RenderFailure, naming the input, when it is a
// folder (not whatItHolds, as the line says), missing, or cannot be read.
juce::MemoryBlock readWholeInput (const FileArgument& input, const juce::String& whatItHolds, juce::int64 mostBytes = -1);

// The same of a descriptor open for reading, which stays open.
juce::MemoryBlock readWholeInput (int descriptor, juce::int64 mostBytes = -1);
} // namespace quintarelo::render
