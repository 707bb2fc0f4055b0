#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// An open file descriptor, which it does not close, read as it comes: a file, a pipe or a
// terminal, standard input among them. JUCE's file streams open a file by a juce::File's
// name, which cannot carry every name's bytes, and where /proc is missing, /dev/stdin names nothing.
class DescriptorInputStream final : public juce::InputStream
{
public:
    explicit DescriptorInputStream (int descriptorToRead) noexcept : descriptor (descriptorToRead) {}

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return exhausted; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

private:
    const int descriptor;
    juce::int64 position = 0;
    bool exhausted = false;
};
} // namespace quintarelo::render
