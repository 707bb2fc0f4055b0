#pragma once

#include "FileArgument.h"

#include <optional>

namespace quintarelo::render
{
// Where hosts look for the Quintarelo bundle: relative to the user's home folder, and the system's.
constexpr auto usersBundle = ".vst3/Quintarelo.vst3";
constexpr auto systemBundle = "/usr/lib/vst3/Quintarelo.vst3";

// Where the renderer looks for the instrument when no --plugin is given, and the Python module
// when it is given no plugin.
struct PluginSearch
{
    // The bundle of the build tree the program runs from, where that tree lays it out; none for the
    // program that is installed, which looks only where hosts look.
    std::optional<juce::File> buildBundle;

    // The first that exists of the build's bundle, ~/.vst3/Quintarelo.vst3 and
    // /usr/lib/vst3/Quintarelo.vst3; the user's when none does.
    juce::File find() const;

    // The same, as the bundle to play.
    FileArgument bundle() const;

    // The search of a binary built in a build tree, which lays its bundle out at relativeBundle
    // from the binary's folder, or of one built to be installed, which knows no bundle of its own
    // (an empty relativeBundle).
    static PluginSearch ofBuildTree (const juce::File& binaryFolder, const juce::String& relativeBundle);
};
} // namespace quintarelo::render
