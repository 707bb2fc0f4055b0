#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

namespace quintarelo::render
{
// A failure the user can act on: one line for stderr and the exit status to leave with.
struct RenderFailure : std::runtime_error
{
    RenderFailure (const juce::String& message, int exitStatusToUse = 1)
        : std::runtime_error (message.toStdString()), exitStatus (exitStatusToUse) {}

    int exitStatus;
};

constexpr int usageExitStatus = 2;
} // namespace quintarelo::render
