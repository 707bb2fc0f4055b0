#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// A stream onto an open file descriptor, which it does not close. JUCE's file streams
// open their files by name, and a file made without a name has none to open. It keeps no buffer:
// a render hands over whole chunks, so each write is one call to the file system, and its result
// is the write's own.
class DescriptorOutputStream : public juce::OutputStream
{
public:
    enum class Writes
    {
        // At the stream's position in a regular file, which it can go back in, leaving the
        // descriptor's own position where it is; the disk is set to writing each write's bytes at
        // once, without waiting.
        atPosition,
        // The same in a file that is read back and never kept, which nothing sends to the disk.
        atPositionInScratch,
        // One after the other, as a pipe, a device or a file opened for appending takes them.
        inOrder
    };

    // Positions are the file's own, from startPosition on where writes are at positions.
    DescriptorOutputStream (int descriptorToWrite, Writes writesToMake, juce::int64 startPosition = 0) noexcept
        : descriptor (descriptorToWrite), writes (writesToMake), position (startPosition), end (startPosition)
    {
    }

    bool write (const void* data, size_t numBytes) override;

    // Only to where the stream is already, for writes in order.
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    void flush() override {}

    // Where the furthest write ended.
    juce::int64 getEnd() const noexcept { return end; }

    // The first write that failed, and why; ok while none has.
    const juce::Result& getStatus() const noexcept { return status; }

private:
    const int descriptor;
    const Writes writes;
    juce::int64 position, end;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (DescriptorOutputStream)
};
} // namespace quintarelo::render
