#pragma once

#include "RenderFailure.h"
#include "RenderOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace quintarelo::render
{
// Where the renderer looks for the instrument when no --plugin is given.
struct PluginSearch
{
    // The bundle of the build tree the program runs from, where that tree lays it out; none for the
    // program that is installed, which looks only where hosts look.
    std::optional<juce::File> buildBundle;

    // The first that exists of the build's bundle, ~/.vst3/Quintarelo.vst3 and
    // /usr/lib/vst3/Quintarelo.vst3; the user's when none does.
    juce::File find() const;
};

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
