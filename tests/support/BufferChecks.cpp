/*
 * Compares audio buffers, MIDI buffers and voice lists for GoogleTest, each comparison ending at
 * the first difference with a message that tells where it is. Sizes are settled before any element
 * is read, so the loops can index both sides with one counter. Samples and gains are compared as
 * bytes, not as numbers, because a match here means the same bits. The silence check alone
 * compares by value and gives a plain bool.
 */
#include "BufferChecks.h"

#include <cstring>

namespace quintarelo::test
{
::testing::AssertionResult sameBits (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    // Channel counts matter even without frames: 1 x 0 against 2 x 0 fails, 2 x 0 against 2 x 0
    // passes.
    if (actual.getNumChannels() != expected.getNumChannels() || actual.getNumSamples() != expected.getNumSamples())
        return ::testing::AssertionFailure() << "got " << actual.getNumChannels() << " x " << actual.getNumSamples()
                                             << " frames, expected " << expected.getNumChannels() << " x " << expected.getNumSamples();

    for (int channel = 0; channel < expected.getNumChannels(); ++channel)
    {
        const auto* a = actual.getReadPointer (channel);
        const auto* b = expected.getReadPointer (channel);

        // With memcmp, 0.0f and -0.0f differ and a NaN equals a NaN of the same bits, the reverse
        // of what == would say. The message prints nine decimals, so two values that differ by
        // less can read alike in it.
        for (int frame = 0; frame < expected.getNumSamples(); ++frame)
            if (std::memcmp (a + frame, b + frame, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "channel " << channel << " frame " << frame << ": got "
                                                     << juce::String (a[frame], 9) << ", expected " << juce::String (b[frame], 9);
    }

    return ::testing::AssertionSuccess();
}

// Compared by value, so -0.0f counts as silence and a NaN does not. With firstChannel at or past
// the channel count nothing is looked at and the result is true.
bool isSilent (const juce::AudioBuffer<float>& buffer, int firstChannel)
{
    for (int channel = firstChannel; channel < buffer.getNumChannels(); ++channel)
        for (int frame = 0; frame < buffer.getNumSamples(); ++frame)
            if (buffer.getSample (channel, frame) != 0.0f)
                return false;

    return true;
}
::testing::AssertionResult sameEvents (const juce::MidiBuffer& actual, const juce::MidiBuffer& expected)
{
    if (actual.getNumEvents() != expected.getNumEvents())
        return ::testing::AssertionFailure() << actual.getNumEvents() << " MIDI events instead of " << expected.getNumEvents();

    // The counts are equal, so e needs no end check of its own. numBytes is compared before the
    // data, which keeps memcmp within both events. Events at the same frame must also come in the
    // same order.
    for (auto a = actual.cbegin(), e = expected.cbegin(); a != actual.cend(); ++a, ++e)
        if ((*a).samplePosition != (*e).samplePosition || (*a).numBytes != (*e).numBytes
            || std::memcmp ((*a).data, (*e).data, (size_t) (*a).numBytes) != 0)
            return ::testing::AssertionFailure() << "the MIDI event at frame " << (*e).samplePosition << " changed";

    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameVoices (const std::vector<DrumEngineModel::Voice>& actual, const std::vector<DrumEngineModel::Voice>& expected)
{
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " voices listed instead of " << expected.size();

    for (size_t v = 0; v < actual.size(); ++v)
        if (actual[v].position != expected[v].position || actual[v].slot != expected[v].slot
            || std::memcmp (&actual[v].gain, &expected[v].gain, sizeof (float)) != 0)
            return ::testing::AssertionFailure() << "voice " << v << " is at frame " << actual[v].position << " of slot "
                                                 << actual[v].slot << " with gain " << juce::String (actual[v].gain, 9)
                                                 << " instead of frame " << expected[v].position << " of slot " << expected[v].slot
                                                 << " with gain " << juce::String (expected[v].gain, 9);

    return ::testing::AssertionSuccess();
}
} // namespace quintarelo::test
