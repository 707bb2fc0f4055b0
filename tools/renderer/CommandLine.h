#pragma once

#include "PluginSearch.h"
#include "RenderFailure.h"
#include "RenderOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace quintarelo::render
{
// The --help text, made by the parser from its options.
juce::String usage (const PluginSearch& search);

// The format a file's extension names, if any.
std::optional<SampleFileFormat> formatNamedBy (const FileArgument& file);

// Throws a RenderFailure with usageExitStatus for an output whose name says no format, unless it
// is a stream, which takes --format.
void refuseUnnamedFormat (const FileArgument& output);

// Reads the arguments, after the program's name, as their bytes. Throws a RenderFailure with
// usageExitStatus for anything it cannot accept, a batch's --out-dir that is not a folder
// included, and for "-", or a name of a standard stream, where that stream was closed at start-up.
RenderOptions parseOptions (const std::vector<std::string>& arguments, const PluginSearch& search);
} // namespace quintarelo::render
