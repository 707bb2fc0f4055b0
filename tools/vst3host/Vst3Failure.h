#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace quintarelo::vst3host
{
// Why a bundle's library would not load, or its plug-in would not make an instance or play a
// block, in words that name neither the bundle nor the program: the caller knows how the user
// named the bundle, and says so.
class Vst3Failure : public std::runtime_error
{
public:
    explicit Vst3Failure (const juce::String& what) : std::runtime_error (what.toStdString()), message (what) {}

    const juce::String message;
};
} // namespace quintarelo::vst3host
