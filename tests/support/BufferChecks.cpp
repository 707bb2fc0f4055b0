/*
 * Compares and inspects audio buffers sample by sample for the tests, sameBits giving a message
 * that a failed expectation prints and isSilent a plain yes or no.
 */
#include "BufferChecks.h"

#include <cstring>

namespace quintarelo::test
{
::testing::AssertionResult sameBits (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    // The sizes are compared first because the loops below read both buffers up to the expected
    // one's size.
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "got " << actual.getNumChannels() << " x " << actual.getNumSamples()
                                             << " frames, expected " << expected.getNumChannels() << " x " << expected.getNumSamples();

    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
    {
        const auto* a = actual.getReadPointer (channel);
        const auto* b = expected.getReadPointer (channel);

        // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while a NaN matches a NaN of
        // the same bits.
        for (int frame = 0; frame < expected.getNumSamples(); ++frame)
            if (std::memcmp (a + frame, b + frame, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << channel << " frame " << frame << ": got "
                                                     << juce::String (a[frame], 9) << ", expected " << juce::String (b[frame], 9);
    }

    return ::testing::AssertionSuccess();
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int firstChannel)
{
    // A sample of -0.0 counts as silent and a NaN does not. With no channel at or past
    // firstChannel the answer is true.
    for (int channel = firstChannel; channel < buffer.getNumChannels(); ++channel)
        for (int frame = 0; frame < buffer.getNumSamples(); ++frame)
            if (buffer.getSample (channel, frame) != 0.0f)
                return false;

    return true;
}
} // namespace quintarelo::test
