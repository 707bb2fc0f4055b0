#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// A stream onto an open file descriptor, which it does not close. The framework's file streams
// open their files by name, and a file made without a name has none to open. It keeps no buffer:
// a render hands over whole chunks, so each write is one call to the file system, and its result
// is the write's own. The disk is set to writing each write's bytes at once, without waiting.
class DescriptorOutputStream : public juce::OutputStream
{
public:
    explicit DescriptorOutputStream (int descriptorToWrite) noexcept : descriptor (descriptorToWrite) {}

    bool write (const void* data, size_t numBytes) override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    void flush() override {}

    // The first write that failed, and why; ok while none has.
    const juce::Result& getStatus() const noexcept { return status; }

private:
    const int descriptor;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};
} // namespace quintarelo::render
