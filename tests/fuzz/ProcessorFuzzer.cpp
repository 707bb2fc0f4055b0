// libFuzzer's entry point: reads a run of steps from the input (FuzzSteps.h) and takes one fresh
// processor, with the model beside it, through them.

#include "FuzzSteps.h"
#include "InstructionSets.h"
#include "ModelledProcessor.h"
#include "StepReader.h"

#include <iterator>

using namespace quintarelo::fuzz;

namespace
{
// Bounds on the work of one input, so that the fuzzer tries many inputs rather than a few long
// ones: voice-frames the model plays (a voice adding one frame), blocks, and decodes of the kit.
constexpr long long maxVoiceFrames = 1 << 20;
constexpr int maxBlocks = 256;
constexpr int maxPrepares = 4;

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

juce::MidiBuffer readBurst (StepReader& reader, int numFrames)
{
    const int notes = bounded (reader.readUint16(), maxBurstNotes);
    const auto status = reader.readByte();
    const auto note = reader.readByte();
    const auto noteStep = reader.readByte();
    const auto velocity = reader.readByte();

    juce::MidiBuffer midi;

    // Spread over the block and added latest first: the buffer finds each event's place by
    // scanning from its start, so adding thousands in time order took most of the fuzzer's time.
    for (int i = notes - 1; i >= 0; --i)
    {
        const juce::uint8 bytes[] = { (juce::uint8) ((status & 0xf0) | ((status + i) & 0x0f)),
                                      (juce::uint8) ((note + i * noteStep) & 0x7f),
                                      velocity };
        midi.addEvent (bytes, 3, numFrames > 0 ? i * numFrames / notes : i);
    }

    return midi;
}

struct Budget
{
    // False once the block would take the input past its bounds; the input then ends there.
    bool allows (const ModelledProcessor& modelled, int numFrames, const juce::MidiBuffer& midi)
    {
        // Every voice sounding and every note-on of the block, for the whole block.
        const long long voices = (long long) modelled.getNumVoices() + midi.getNumEvents();
        voiceFrames += voices * numFrames + midi.getNumEvents();
        return ++blocks <= maxBlocks && voiceFrames <= maxVoiceFrames;
    }

    long long voiceFrames = 0;
    int blocks = 0;
};
} // namespace

// libFuzzer's entry point, which no header of its declares.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Both mixing paths, chosen by the input itself so that a crash replays on the path it found.
    using quintarelo::cpu::InstructionSet;

    if (! quintarelo::cpu::choose (size % 2 == 0 ? InstructionSet::baseline : InstructionSet::avx2))
        quintarelo::cpu::choose (InstructionSet::baseline);

    StepReader reader (data, size);
    ModelledProcessor modelled;
    Budget budget;
    int prepares = 0;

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
                const int largestBlock = reader.readUint16();

                if (++prepares <= maxPrepares)
                    modelled.prepare (rate, largestBlock);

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
