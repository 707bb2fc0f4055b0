#pragma once

#include "DescriptorOutputStream.h"
#include "OutputFile.h"

#include <memory>

namespace quintarelo::render
{
// A stream's output written first into a file without a name in the temporary folder ($TMPDIR,
// else /tmp), which can be gone back in, and copied into the stream once it is whole: a header
// that gives a length known only at the end of the render still comes first in the stream, and
// the stream gets a whole file or nothing. The memory it takes stays the same however long the
// render; the temporary folder needs room for the file.
class SpooledOutputFile final : public OutputFile
{
public:
    // Throws a RenderFailure, naming the stream, when no temporary file can be made.
    explicit SpooledOutputFile (std::unique_ptr<OutputFile> stream);
    ~SpooledOutputFile() override;

    juce::OutputStream& getStream() noexcept override { return *spool; }

    // Copies what was written into the stream, then finishes it; throws a RenderFailure when
    // either fails.
    void finishWriting() override;

    void putInPlace() override { stream->putInPlace(); }
    juce::String name() const override { return stream->name(); }

private:
    const std::unique_ptr<OutputFile> stream;
    int descriptor = -1;
    std::unique_ptr<DescriptorOutputStream> spool;

    JUCE_DECLARE_NON_COPYABLE (SpooledOutputFile)
};
} // namespace quintarelo::render
