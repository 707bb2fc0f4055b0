#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// A file the command line names, or "-", which names standard input where a file is read and
// standard output where one is written.
struct FileArgument
{
    juce::File file;                      // none for a standard stream, or when nothing is named
    const char* standardStream = nullptr; // "standard input" or "standard output" for "-"

    static FileArgument standardInput() { return { {}, "standard input" }; }
    static FileArgument standardOutput() { return { {}, "standard output" }; }

    bool isStandardStream() const noexcept { return standardStream != nullptr; }
    bool isGiven() const noexcept { return isStandardStream() || file != juce::File(); }

    // How messages and summaries name it.
    juce::String name() const { return isStandardStream() ? juce::String (standardStream) : file.getFullPathName(); }
};
} // namespace quintarelo::render
