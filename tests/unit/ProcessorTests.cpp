// The processor in-process: its state, how it loads the kit, and how note-ons turn into sound.
// What it tells a host about itself is checked where a host reads it, through the bundles
// (tests/host/, tests/lv2/).

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "VellamoroAudioProcessor.h"
#include "WavLayout.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;

namespace
{
// One raw MIDI message of three bytes. The status carries the channel in its low four bits, so
// 0x90 is a note-on for channel 1.
struct Note
{
    int status;
    int note;
    int velocity;
    // The frame within the block; left out, as in { 0x90, 38, 100 }, the note falls on the first
    // frame.
    int offset = 0;
};

// The buffer sorts its events by offset as they are added, so notes may be listed in any order;
// those with equal offsets keep the order of the list.
juce::MidiBuffer midiOf (const std::vector<Note>& notes)
{
    juce::MidiBuffer midi;

    for (const auto& n : notes)
    {
        const juce::uint8 bytes[] = { (juce::uint8) n.status, (juce::uint8) n.note, (juce::uint8) n.velocity };
        midi.addEvent (bytes, 3, n.offset);
    }

    return midi;
}

// A processor ready to play at 44.1 kHz in blocks of up to 4096 frames. Voices live on between
// calls of play, so one note can be followed over several blocks.
struct PreparedProcessor
{
    PreparedProcessor() { processor.prepareToPlay (44100.0, 4096); }

    // Takes the MIDI by value because processBlock wants a buffer it may change. The caller's copy
    // stays whole and can be played into a second processor.
    juce::AudioBuffer<float> play (juce::MidiBuffer midi, int numFrames = 256, int numChannels = 2)
    {
        // This constructor leaves the samples uninitialised, hence the clear before the block is
        // processed.
        juce::AudioBuffer<float> output (numChannels, numFrames);
        output.clear();
        processor.processBlock (output, midi);
        return output;
    }

    VellamoroAudioProcessor processor;
};
} // namespace

//==============================================================================
TEST (ProcessorState, IsEmptyAndIgnoresWhatItIsGiven)
{
    PreparedProcessor fresh, restored;

    juce::MemoryBlock state;
    fresh.processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    // Begins with a zero byte, so strlen would give 0; sizeof below passes every byte, the
    // terminator included.
    const char garbage[] = "\x00\xff not a state at all \x7f";
    restored.processor.setStateInformation (garbage, (int) sizeof (garbage));
    restored.processor.setStateInformation (nullptr, 0);

    const auto midi = midiOf ({ { 0x90, 38, 100 } });
    // The same note goes into both processors, and the one that was given a state must match the
    // one that was not, bit for bit.
    EXPECT_TRUE (sameBits (fresh.play (midi), restored.play (midi)));
}

//==============================================================================
// Every slot holds all of its file's 16-bit stereo frames as s / 32768, compared with the PCM
// bytes of the file's data chunk themselves.
TEST (ProcessorLoading, FillsTheSlotsInOrderWithTheDecodedFiles)
{
    PreparedProcessor prepared;
    const auto& table = prepared.processor.getSampleTable();
    ASSERT_EQ (table.size(), std::size (slotResourceNames));

    for (size_t slot = 0; slot < table.size(); ++slot)
    {
        SCOPED_TRACE (slotResourceNames[slot]);
        int size = 0;
        auto* wav = BinaryData::getNamedResource (slotResourceNames[slot], size);
        const auto data = readWavLayout (wav, (size_t) size).chunks.back();
        ASSERT_EQ (data.id, "data");

        const auto& sample = table[slot];
        ASSERT_EQ (sample.getNumChannels(), 2);
        ASSERT_EQ (sample.getNumSamples(), (int) data.size / 4);

        int mismatches = 0;

        for (int frame = 0; frame < sample.getNumSamples(); ++frame)
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto pcm = (std::int16_t) readLittleEndian16 (wav, data.offset + (size_t) (4 * frame + 2 * channel));
                mismatches += sample.getSample (channel, frame) != (float) pcm / 32768.0f;
            }

        EXPECT_EQ (mismatches, 0);
    }
}

namespace
{
// The steps a host may take with a processor, one after another, and what the processor holds
// after each: the whole kit or nothing, and how many voices. Blocks are of 256 frames, their
// notes crashes, which sound far longer than any run of blocks here.
struct LifecycleStep
{
    enum Action
    {
        none,
        prepare,
        release,
        play
    };

    const char* what;
    Action action;
    double sampleRate; // to prepare at
    int blockSize;     // to prepare for
    size_t notes;      // to play in one block
    // True asks for every slot to match the model's kit, false for an empty table.
    bool holdsKit;
    // The voices left after the step, not the ones it started.
    size_t voices;
};

constexpr auto reserved = VellamoroAudioProcessor::reservedVoices;

// clang-format off
const LifecycleStep lifecycle[] = {
    // what                                               action                  rate     block  notes     kit    voices
    { "constructed",                                      LifecycleStep::none,    0.0,     0,     0,        false, 0 },
    { "notes before the first prepare",                   LifecycleStep::play,    0.0,     0,     2,        false, 0 },
    { "prepared at 44.1 kHz for 4096 frames",             LifecycleStep::prepare, 44100.0, 4096,  0,        true,  0 },
    { "the reserved number of voices in one block",       LifecycleStep::play,    0.0,     0,     reserved, true,  reserved },
    { "released with all of them sounding",               LifecycleStep::release, 0.0,     0,     0,        false, 0 },
    { "notes after the release",                          LifecycleStep::play,    0.0,     0,     2,        false, 0 },
    { "prepared at 48 kHz for 512 frames",                LifecycleStep::prepare, 48000.0, 512,   0,        true,  0 },
    { "a block without notes: nothing from before",       LifecycleStep::play,    0.0,     0,     0,        true,  0 },
    { "a crash",                                          LifecycleStep::play,    0.0,     0,     1,        true,  1 },
    { "prepared again at the same rate and size",         LifecycleStep::prepare, 48000.0, 512,   0,        true,  1 },
    { "prepared again at 44.1 kHz for 256 frames",        LifecycleStep::prepare, 44100.0, 256,   0,        true,  1 },
    { "a block without notes: the crash goes on",         LifecycleStep::play,    0.0,     0,     0,        true,  1 },
    { "released",                                         LifecycleStep::release, 0.0,     0,     0,        false, 0 },
    { "prepared at 44.1 kHz for 256 frames",              LifecycleStep::prepare, 44100.0, 256,   0,        true,  0 },
    { "the reserved number of voices again",              LifecycleStep::play,    0.0,     0,     reserved, true,  reserved },
};
// clang-format on
} // namespace

// After every step the kit is all there, slot for slot as the model decodes it, or not at all; a
// block sounds exactly when voices are left to play, and the audio callback never moves the voice
// list, which prepareToPlay reserves room in.
TEST (ProcessorLifecycle, EveryStepLeavesTheKitAndTheVoicesItShould)
{
    // One processor goes through all the rows, so each row's expectations depend on those before
    // it, and a row added or moved can change the ones after.
    VellamoroAudioProcessor p;
    const auto kit = decodeKit();

    for (const auto& step : lifecycle)
    {
        SCOPED_TRACE (step.what);

        if (step.action == LifecycleStep::prepare)
            p.prepareToPlay (step.sampleRate, step.blockSize);
        else if (step.action == LifecycleStep::release)
            p.releaseResources();
        else if (step.action == LifecycleStep::play)
        {
            // Stays empty for a step without notes. Otherwise note 49 is pitch class 49 % 12 = 1,
            // the crash in slot 1, whose 80111 frames last over 300 blocks. Note i = 20 goes out
            // on channel 5 at frame 20.
            juce::MidiBuffer midi;

            for (size_t i = 0; i < step.notes; ++i)
                midi.addEvent (juce::MidiMessage::noteOn (1 + (int) i % 16, 49, (juce::uint8) 100), (int) i % 256);

            // Filled, so that silence is something the processor wrote.
            juce::AudioBuffer<float> output (2, 256);
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (output.getWritePointer (channel), 0.5f, 256);

            // Only compared, never read through: a vector that outgrows its capacity moves its
            // elements, so a changed address betrays an allocation.
            const auto* storage = p.getActiveVoices().data();
            p.processBlock (output, midi);

            // Checks both ways: no voices must overwrite the 0.5 fill with silence, and any voice
            // must be heard.
            EXPECT_EQ (isSilent (output), step.voices == 0);
            EXPECT_EQ (p.getActiveVoices().data(), storage) << "the voice list grew in the audio callback";
        }

        EXPECT_EQ (p.getActiveVoices().size(), step.voices);

        const auto& table = p.getSampleTable();

        if (! step.holdsKit)
        {
            // Nothing is left to compare, and the size check below would fail on an empty table.
            EXPECT_TRUE (table.empty());
            continue;
        }

        ASSERT_EQ (table.size(), kit.size());

        for (size_t slot = 0; slot < kit.size(); ++slot)
            EXPECT_TRUE (sameBits (table[slot], kit[slot])) << "slot " << slot;
    }
}

//==============================================================================
TEST (ProcessorVoices, AVoiceContinuesIntoTheNextBlockAndEndsWithItsSample)
{
    PreparedProcessor prepared;
    // Slot 0, which note 36 plays, since 36 % 12 = 0.
    const auto& bass = prepared.processor.getSampleTable()[0];
    const int length = bass.getNumSamples();

    // The 100 frames past the sample's end show that the voice leaves silence behind it.
    juce::AudioBuffer<float> played (2, length + 100);
    int done = 0;

    // The note is sent in the first block only; clearing the MIDI after it means the later blocks
    // can sound only through the voice already playing.
    for (auto midi = midiOf ({ { 0x90, 36, 127 } }); done < played.getNumSamples(); midi.clear())
    {
        // The 14713 frames and the extra 100 make fourteen blocks of 1000 and one of 813, so the
        // sample runs out at frame 713 of the last block, not on a block's edge.
        const int n = std::min (1000, played.getNumSamples() - done);
        const auto block = prepared.play (midi, n);

        for (int channel = 0; channel < 2; ++channel)
            played.copyFrom (channel, done, block, channel, 0, n);

        done += n;
    }

    // At velocity 127 the sample is expected unscaled, so a plain copy followed by silence is the
    // whole answer.
    juce::AudioBuffer<float> expected (2, played.getNumSamples());
    expected.clear();
    for (int channel = 0; channel < 2; ++channel)
        expected.copyFrom (channel, 0, bass, channel, 0, length);

    EXPECT_TRUE (sameBits (played, expected));
    // A voice that has reached the end of its sample must also leave the list, not just fall
    // silent.
    EXPECT_TRUE (prepared.processor.getActiveVoices().empty());
}
