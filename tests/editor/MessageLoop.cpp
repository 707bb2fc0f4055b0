/*
 * Pumps JUCE's message loop on the calling thread, in 1 ms slices between checks of a condition or
 * for one fixed stretch.
 */
#include "MessageLoop.h"

#include <juce_events/juce_events.h>

namespace quintarelo::test
{
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    // Checked before the clock, so a condition that already holds succeeds even with a timeout of
    // 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

void runMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace quintarelo::test
