#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// Where one output of a render goes: a file that appears whole or not at all, or a stream that
// is written into in order as the render goes.
class OutputFile
{
public:
    virtual ~OutputFile() = default;

    virtual juce::OutputStream& getStream() noexcept = 0;

    // Throws a RenderFailure when a write failed or the bytes cannot be made durable.
    virtual void finishWriting() = 0;

    // Gives the file its name, after finishWriting(); throws a RenderFailure when it cannot.
    // Separate, so that every output of a render is whole on the disk before any one appears.
    virtual void putInPlace() = 0;

    // How messages name it.
    virtual juce::String name() const = 0;
};
} // namespace quintarelo::render
