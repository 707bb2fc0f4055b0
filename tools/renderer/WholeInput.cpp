/*
 * Reads standard input or a named file into one memory block, and reports a path that cannot be
 * read as a RenderFailure. An input longer than mostBytes is cut there without a failure.
 */
#include "WholeInput.h"

#include "RenderFailure.h"
#include "StandardInputStream.h"

namespace quintarelo::render
{
juce::MemoryBlock readWholeInput (const FileArgument& input, const juce::String& whatItHolds, juce::int64 mostBytes)
{
    juce::MemoryBlock bytes;

    if (input.isStandardStream())
    {
        StandardInputStream standardInput;
        standardInput.readIntoMemoryBlock (bytes, (ssize_t) mostBytes);
        return bytes;
    }

    const auto name = input.name();

    // Asked before existsAsFile(), which is false for a folder too and would have it reported as
    // missing.
    if (input.file.isDirectory())
        throw RenderFailure (name + ": is a folder, not " + whatItHolds);

    if (! input.file.existsAsFile())
        throw RenderFailure (name + ": no such file");

    juce::FileInputStream stream (input.file);

    if (stream.failedToOpen())
        throw RenderFailure (name + ": cannot be read: " + stream.getStatus().getErrorMessage());

    stream.readIntoMemoryBlock (bytes, (ssize_t) mostBytes);
    return bytes;
}
} // namespace quintarelo::render
