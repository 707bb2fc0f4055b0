#pragma once

#include "FileArgument.h"
#include "OutputDestination.h"
#include "OutputFile.h"

#include <memory>

namespace quintarelo::render
{
// Opens what target names, of the kind checkOutputDestination found it to be (standard output is
// a stream). expectedBytes is how large the file will be, where that is known.
std::unique_ptr<OutputFile> openOutput (const FileArgument& target, OutputKind kind, bool replaceExisting, juce::int64 expectedBytes);
} // namespace quintarelo::render
