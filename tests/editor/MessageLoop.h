#pragma once

#include <functional>

namespace quintarelo::test
{
// Runs JUCE's message loop on the calling (message) thread until the condition holds or the
// time is up, and answers whether it holds. The hosted editor paints only while this runs.
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds);

// Runs the message loop for the given time.
void runMessagesFor (int milliseconds);
} // namespace quintarelo::test
