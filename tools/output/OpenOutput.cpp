/*
 * Chooses between writing into a stream in order and putting a file in place whole.
 */
#include "OpenOutput.h"

#include "AtomicOutputFile.h"
#include "StreamOutputFile.h"

namespace quintarelo::render
{
std::unique_ptr<OutputFile> openOutput (const FileArgument& target, OutputKind kind, bool replaceExisting, juce::int64 expectedBytes)
{
    // Standard output is taken as a stream whatever kind says; replaceExisting and expectedBytes
    // are ignored here.
    if (target.isStandardStream() || kind == OutputKind::stream)
        return std::make_unique<StreamOutputFile> (target);

    return std::make_unique<AtomicOutputFile> (target, replaceExisting, expectedBytes);
}
} // namespace quintarelo::render
