#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// The process's standard input, read as it comes: a pipe, a terminal or a file. The framework's
// file streams open a file by name, and where /proc is missing, /dev/stdin names nothing.
class StandardInputStream final : public juce::InputStream
{
public:
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return exhausted; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

private:
    juce::int64 position = 0;
    bool exhausted = false;
};
} // namespace quintarelo::render
