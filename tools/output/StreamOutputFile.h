#pragma once

#include "DescriptorOutputStream.h"
#include "FileArgument.h"
#include "OutputFile.h"

namespace quintarelo::render
{
// A FIFO, a character device or a descriptor, standard output among them, written into in order,
// or where the descriptor is a regular file, from where it stands with a way back. Nothing is
// replaced and nothing is named; what a failed render wrote into it stays there.
class StreamOutputFile final : public OutputFile
{
public:
    // Standard output, when target is none; throws a RenderFailure when it cannot be opened, or
    // when it is a terminal, which would show the audio's bytes.
    explicit StreamOutputFile (const FileArgument& target);
    ~StreamOutputFile() override;

    juce::OutputStream& getStream() noexcept override { return *stream; }
    void finishWriting() override;
    void putInPlace() override {}
    juce::String name() const override { return target.name(); }

private:
    const FileArgument target;
    int descriptor = -1;
    bool ownsDescriptor = false, writesAtPositions = false;
    std::unique_ptr<DescriptorOutputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (StreamOutputFile)
};
} // namespace quintarelo::render
