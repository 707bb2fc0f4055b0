// libFuzzer's entry point: reads a run of steps from the input (FuzzSteps.h) and takes one fresh
// processor, with the model beside it, through them.

#include "FuzzSteps.h"
#include "InstructionSets.h"
#include "ModelledProcessor.h"
#include "StepReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

using namespace quintarelo::fuzz;

namespace
{
int bounded (int value, int limit) { return value % (limit + 1); }

juce::MidiBuffer readEvents (StepReader& reader)
{
    juce::MidiBuffer midi;

    for (int events = reader.readByte(); events > 0 && ! reader.atEnd(); --events)
    {
        const auto offset = (std::int16_t) reader.readUint16();
        int length = bounded (reader.readUint16(), maxEventBytes);
        const auto* bytes = reader.readBytes (length);

        if (length > 0)
            midi.addEvent (bytes, length, offset);
    }

    return midi;
}

// Puts the events of latest, none earlier than the last of midi, at midi's end. MidiBuffer keeps
// its events one after another, in time order, in the array it makes public as data, so the
// array of two such buffers one after the other is the buffer of both. Checked once against
// addEvent. Added as a run of bytes, which is copied at once, where the array's addArray for
// another array adds one element at a time.
void appendLatest (juce::MidiBuffer& midi, const juce::MidiBuffer& latest)
{
    midi.data.addArray (latest.data.begin(), latest.data.size());
}

bool appendingMatchesAddEvent()
{
    juce::MidiBuffer added, appended, one;

    for (int i = 0; i < 3; ++i)
    {
        const auto message = juce::MidiMessage::noteOn (1 + i, 36 + i, (juce::uint8) (100 + i));
        added.addEvent (message, i / 2);
        one.clear();
        one.addEvent (message, i / 2);
        appendLatest (appended, one);
    }

    return added.data == appended.data;
}

juce::MidiBuffer readBurst (StepReader& reader, int numFrames)
{
    const int notes = bounded (reader.readUint16(), maxBurstNotes);
    const auto status = reader.readByte();
    const auto note = reader.readByte();
    const auto noteStep = reader.readByte();
    const auto velocity = reader.readByte();

    juce::MidiBuffer midi, one;

    // In time order, each made an event by the buffer's own addEvent, alone in a buffer of its
    // own, then put at the end: added straight to the burst, each looked for its place from the
    // burst's start or moved all that followed it, a cost that grew with the square of the notes
    // and took most of the time of an input with bursts.
    for (int i = 0; i < notes; ++i)
    {
        const juce::uint8 bytes[] = { (juce::uint8) ((status & 0xf0) | ((status + i) & 0x0f)),
                                      (juce::uint8) ((note + i * noteStep) & 0x7f),
                                      velocity };
        one.clear();
        one.addEvent (bytes, 3, numFrames > 0 ? i * numFrames / notes : i);
        appendLatest (midi, one);
    }

    return midi;
}

struct Budget
{
    // False once the block would take the input past its bounds; the input then ends there.
    bool allows (const ModelledProcessor& modelled, int numFrames, const juce::MidiBuffer& midi)
    {
        // Every voice sounding and every event of the block as a voice for the whole block, and
        // for one frame at least: a block without frames still reads every event, and the voices
        // are checked after it. Each event costs more besides, to be made, read and checked.
        const long long events = midi.getNumEvents();
        const long long voices = (long long) modelled.getNumVoices() + events;
        voiceFrames += voices * std::max (numFrames, 1) + events * voiceFramesPerEvent;
        return ++blocks <= maxBlocks && voiceFrames <= maxVoiceFrames;
    }

    long long voiceFrames = 0;
    int blocks = 0;
};
} // namespace

// libFuzzer's entry points, which no header of its declares.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (! appendingMatchesAddEvent())
    {
        std::fprintf (stderr, "quintarelo fuzzer: MidiBuffer no longer keeps its events as appendLatest takes them\n");
        std::abort();
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Both mixing paths, chosen by the input itself so that a crash replays on the path it found.
    using quintarelo::cpu::InstructionSet;

    if (! quintarelo::cpu::choose (size % 2 == 0 ? InstructionSet::baseline : InstructionSet::avx2))
        quintarelo::cpu::choose (InstructionSet::baseline);

    StepReader reader (data, size);
    ModelledProcessor modelled;
    Budget budget;

    while (! reader.atEnd())
    {
        const auto kind = (StepKind) (reader.readByte() % numStepKinds);

        switch (kind)
        {
            case StepKind::block:
            case StepKind::burst:
            {
                const int numFrames = bounded (reader.readUint16(), maxFrames);
                const int numChannels = bounded (reader.readByte(), maxChannels);
                auto midi = kind == StepKind::burst ? readBurst (reader, numFrames) : readEvents (reader);

                if (! budget.allows (modelled, numFrames, midi))
                    return 0;

                modelled.process (numFrames, numChannels, midi);
                break;
            }

            case StepKind::prepare:
            {
                const auto rate = sampleRates[reader.readByte() % std::size (sampleRates)];
                modelled.prepare (rate, reader.readUint16());
                break;
            }

            case StepKind::release:
                modelled.release();
                break;

            case StepKind::state:
            {
                int length = bounded (reader.readUint16(), maxStateBytes);
                const auto* bytes = reader.readBytes (length);
                modelled.setState (bytes, length);
                break;
            }
        }
    }

    return 0;
}
