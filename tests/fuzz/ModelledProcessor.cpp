#include "ModelledProcessor.h"

#include "GuardedChannels.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quintarelo::fuzz
{
namespace
{
// Never returns, so the checks need no path for carrying on after a mismatch; step names the
// action that came just before it.
[[noreturn]] void fail (const char* step, const juce::String& what)
{
    std::fprintf (stderr, "quintarelo fuzzer: after %s: %s\n", step, what.toRawUTF8());
    std::abort();
}

const std::vector<juce::AudioBuffer<float>>& decodedKit()
{
    // Decoded on the first call only; later calls share the same buffers.
    static const auto kit = test::decodeKit();
    return kit;
}

test::DrumEngineModel& modelWithKit()
{
    static test::DrumEngineModel model (decodedKit());
    return model;
}

// Nine significant digits, which tell any two floats apart.
juce::String exactly (float value)
{
    return juce::String (value, 8, true);
}

// The processor's channels and the model's, one pair for all inputs: made for each input, their
// memory would come fresh from the address sanitizer's quarantine of freed memory every time.
GuardedChannels& processorChannels()
{
    static GuardedChannels channels;
    return channels;
}

GuardedChannels& modelChannels()
{
    static GuardedChannels channels;
    return channels;
}

// The same events, in the same order, at the same offsets, with the same bytes.
bool sameEvents (const juce::MidiBuffer& actual, const juce::MidiBuffer& expected)
{
    auto a = actual.begin();
    auto b = expected.begin();

    // Stops at the end of the shorter buffer, so the return below must find both at their end:
    // three events against the first two of them pass the loop but still count as different.
    for (; a != actual.end() && b != expected.end(); ++a, ++b)
    {
        const auto x = *a;
        const auto y = *b;

        if (x.samplePosition != y.samplePosition || x.numBytes != y.numBytes
            || std::memcmp (x.data, y.data, (size_t) x.numBytes) != 0)
            return false;
    }

    return a == actual.end() && b == expected.end();
}

void checkOutput (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
{
    const auto numFrames = actual.getNumSamples();

    for (int channel = 0; channel < actual.getNumChannels(); ++channel)
    {
        const auto* samples = actual.getReadPointer (channel);
        const auto* modelled = expected.getReadPointer (channel);

        // The model's samples are finite, and silent past the second channel, so a channel with
        // the model's bits is right; only one that differs is looked at frame by frame.
        if (std::memcmp (samples, modelled, (size_t) numFrames * sizeof (float)) == 0)
            continue;

        for (int frame = 0; frame < numFrames; ++frame)
        {
            const bool finite = std::isfinite (samples[frame]);
            const bool silentWhereItMustBe = channel < 2 || samples[frame] == 0.0f;

            if (finite && silentWhereItMustBe && std::memcmp (samples + frame, modelled + frame, sizeof (float)) == 0)
                continue;

            const auto where = "channel " + juce::String (channel) + " of " + juce::String (actual.getNumChannels())
                               + ", frame " + juce::String (frame) + " of " + juce::String (actual.getNumSamples());

            if (! finite)
                fail ("a block", where + " is not finite");

            if (! silentWhereItMustBe)
                fail ("a block", where + " is not silent");

            fail ("a block", where + ": got " + exactly (samples[frame]) + ", the model plays " + exactly (modelled[frame]));
        }
    }
}
} // namespace

ModelledProcessor::ModelledProcessor() : unprepared ({}), prepared (modelWithKit())
{
    // Held for the whole run, so that a release does not free the shared kit and the next
    // preparation decode it again: the decoding is the same every time, and under the sanitizers
    // it would take most of each input's time.
    static juce::WavAudioFormat wavFormat;
    static const auto heldKit = VellamoroDecodedKit::acquire (wavFormat);
    // The static model outlives this object, so it is reset before a new run of steps begins.
    prepared.reset();
}

void ModelledProcessor::process (int numFrames, int numChannels, juce::MidiBuffer& midi)
{
    const juce::MidiBuffer sent (midi);

    auto output = processorChannels().block (numChannels, numFrames);

    // Every bit set is a quiet NaN. One call a channel: a loop here would be checked at every
    // store by the sanitizers, and JUCE's fill is traced for the fuzzer's coverage.
    for (int channel = 0; channel < numChannels; ++channel)
        std::memset (output.getWritePointer (channel), 0xff, (size_t) numFrames * sizeof (float));

    processor.processBlock (output, midi);

    auto expected = modelChannels().block (numChannels, numFrames);
    model->process (expected, sent);

    if (! sameEvents (midi, sent))
        fail ("a block", "the MIDI buffer does not hold the events it was given");

    checkOutput (output, expected);
    checkVoices ("a block");
}

void ModelledProcessor::prepare (double sampleRate, int maximumBlockSize)
{
    processor.prepareToPlay (sampleRate, maximumBlockSize);

    // A prepare without a release before it keeps the voices that are sounding.
    model = &prepared;
    checkVoices ("prepareToPlay");

    if (processor.getSampleTable().size() != decodedKit().size())
        fail ("prepareToPlay", juce::String (processor.getSampleTable().size()) + " samples in the table");
}

void ModelledProcessor::release()
{
    processor.releaseResources();

    // Reset here and not in prepare, so only a release makes the next preparation start afresh.
    prepared.reset();
    model = &unprepared;
    checkVoices ("releaseResources");
}

void ModelledProcessor::setState (const void* data, int size)
{
    processor.setStateInformation (data, size);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // Whatever bytes were set, the state read back must be empty.
    if (state.getSize() != 0)
        fail ("setStateInformation", "the state holds " + juce::String (state.getSize()) + " bytes");

    // The model is not told of the state, so this also checks that setting it leaves the voices
    // alone.
    checkVoices ("setStateInformation");
}

void ModelledProcessor::checkVoices (const char* step) const
{
    const auto& actual = processor.getActiveVoices();
    const auto& expected = model->getVoices();

    if (actual.size() != expected.size())
        fail (step, juce::String (actual.size()) + " voices, the model holds " + juce::String (expected.size()));

    for (size_t v = 0; v < actual.size(); ++v)
        if (actual[v].position != expected[v].position || actual[v].slot != expected[v].slot || actual[v].gain != expected[v].gain)
            // clang-format off
            fail (step, "voice " + juce::String (v) + " is at frame " + juce::String (actual[v].position) + " of slot "
                            + juce::String (actual[v].slot) + " with gain " + exactly (actual[v].gain)
                            + ", the model's at frame " + juce::String (expected[v].position) + " of slot "
                            + juce::String (expected[v].slot) + " with gain " + exactly (expected[v].gain));
    // clang-format on
}
} // namespace quintarelo::fuzz
