// The processor in-process: what it tells a host about itself, how it loads the kit, and how
// note-ons turn into sound.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "VellamoroAudioProcessor.h"
#include "WavLayout.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;

namespace
{
struct Note
{
    int status;
    int note;
    int velocity;
    int offset = 0;
};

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

struct PreparedProcessor
{
    PreparedProcessor() { processor.prepareToPlay (44100.0, 4096); }

    juce::AudioBuffer<float> play (juce::MidiBuffer midi, int numFrames = 256, int numChannels = 2)
    {
        juce::AudioBuffer<float> output (numChannels, numFrames);
        output.clear();
        processor.processBlock (output, midi);
        return output;
    }

    VellamoroAudioProcessor processor;
};
} // namespace

//==============================================================================
TEST (ProcessorIdentity, HasOneStereoOutputBusAndNoInput)
{
    VellamoroAudioProcessor p;

    EXPECT_EQ (p.getBusCount (true), 0);
    ASSERT_EQ (p.getBusCount (false), 1);

    auto* output = p.getBus (false, 0);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabledByDefault());
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorIdentity, AcceptsEveryOutputLayout)
{
    VellamoroAudioProcessor p;

    for (const auto& set : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),
                             juce::AudioChannelSet::disabled(), juce::AudioChannelSet::discreteChannels (8),
                             juce::AudioChannelSet::create5point1() })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        EXPECT_TRUE (p.checkBusesLayoutSupported (layout)) << set.getDescription();
    }
}

TEST (ProcessorState, IsEmptyAndIgnoresWhatItIsGiven)
{
    PreparedProcessor fresh, restored;

    juce::MemoryBlock state;
    fresh.processor.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);

    const char garbage[] = "\x00\xff not a state at all \x7f";
    restored.processor.setStateInformation (garbage, (int) sizeof (garbage));
    restored.processor.setStateInformation (nullptr, 0);

    const auto midi = midiOf ({ { 0x90, 38, 100 } });
    EXPECT_TRUE (sameBits (fresh.play (midi), restored.play (midi)));
}

//==============================================================================
TEST (ProcessorLoading, DecodesNothingUntilPrepared)
{
    VellamoroAudioProcessor p;
    EXPECT_TRUE (p.getSampleTable().empty());
    EXPECT_TRUE (p.getActiveVoices().empty());
}

// Every slot holds its file's 16-bit frames as s / 32768, compared with the PCM bytes themselves.
TEST (ProcessorLoading, FillsTheSlotsInOrderWithTheDecodedFiles)
{
    // The frame counts of the files named in slotResourceNames, in slot order.
    const int slotFrames[] = { 14713, 80111, 22091, 14577, 13990, 22052, 40553, 14701, 14799, 22125, 22038, 12041 };

    PreparedProcessor prepared;
    const auto& table = prepared.processor.getSampleTable();
    ASSERT_EQ (table.size(), std::size (slotFrames));

    for (size_t slot = 0; slot < table.size(); ++slot)
    {
        SCOPED_TRACE (slotResourceNames[slot]);
        const auto& sample = table[slot];
        ASSERT_EQ (sample.getNumChannels(), 2);
        ASSERT_EQ (sample.getNumSamples(), slotFrames[slot]);

        int size = 0;
        auto* wav = BinaryData::getNamedResource (slotResourceNames[slot], size);
        const auto data = readWavLayout (wav, (size_t) size).chunks.back();
        ASSERT_EQ (data.id, "data");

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

TEST (ProcessorLoading, ReleaseEmptiesEverythingAndPrepareRestoresTheSameKit)
{
    PreparedProcessor prepared;
    auto& p = prepared.processor;
    const auto kit = decodeKit();

    prepared.play (midiOf ({ { 0x99, 49, 127 } })); // a long crash, still sounding
    ASSERT_FALSE (p.getActiveVoices().empty());

    p.releaseResources();
    EXPECT_TRUE (p.getSampleTable().empty());
    EXPECT_TRUE (p.getActiveVoices().empty());

    // Preparing twice without a release keeps the twelve slots too.
    for (int round = 0; round < 2; ++round)
    {
        p.prepareToPlay (48000.0, 512);
        ASSERT_EQ (p.getSampleTable().size(), kit.size());

        for (size_t slot = 0; slot < kit.size(); ++slot)
            EXPECT_TRUE (sameBits (p.getSampleTable()[slot], kit[slot])) << "slot " << slot;
    }

    EXPECT_TRUE (isSilent (prepared.play ({}))) << "a voice from before the release is still playing";
}

// That many voices start in one block without the audio thread growing the voice list, after the
// first prepare and after a release and a prepare again.
TEST (ProcessorLoading, StartsTheReservedNumberOfVoicesWithoutGrowingTheList)
{
    PreparedProcessor prepared;
    auto& p = prepared.processor;
    juce::MidiBuffer midi;

    for (size_t i = 0; i < VellamoroAudioProcessor::reservedVoices; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + (int) i % 16, 49, (juce::uint8) 100), (int) i % 256);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        const auto* storage = p.getActiveVoices().data();
        prepared.play (midi);

        EXPECT_EQ (p.getActiveVoices().size(), VellamoroAudioProcessor::reservedVoices);
        EXPECT_EQ (p.getActiveVoices().data(), storage) << "the voice list grew in the audio callback";

        p.releaseResources();
        p.prepareToPlay (44100.0, 256);
    }
}

// Without a sample table (not prepared, or released) there is nothing a note-on could play.
TEST (ProcessorLoading, NotesBeforePrepareOrAfterReleasePlayNothing)
{
    VellamoroAudioProcessor p;
    juce::AudioBuffer<float> output (2, 128);
    auto midi = midiOf ({ { 0x90, 36, 127 }, { 0x90, 47, 127 } });

    p.processBlock (output, midi);
    EXPECT_TRUE (isSilent (output));
    EXPECT_TRUE (p.getActiveVoices().empty());

    p.prepareToPlay (44100.0, 128);
    p.releaseResources();
    p.processBlock (output, midi);
    EXPECT_TRUE (isSilent (output));
    EXPECT_TRUE (p.getActiveVoices().empty());
}

//==============================================================================
TEST (ProcessorVoices, AVoiceContinuesIntoTheNextBlockAndEndsWithItsSample)
{
    PreparedProcessor prepared;
    const auto& bass = prepared.processor.getSampleTable()[0];
    const int length = bass.getNumSamples();

    juce::AudioBuffer<float> played (2, length + 100);
    int done = 0;

    for (auto midi = midiOf ({ { 0x90, 36, 127 } }); done < played.getNumSamples(); midi.clear())
    {
        const int n = std::min (1000, played.getNumSamples() - done);
        const auto block = prepared.play (midi, n);

        for (int channel = 0; channel < 2; ++channel)
            played.copyFrom (channel, done, block, channel, 0, n);

        done += n;
    }

    juce::AudioBuffer<float> expected (2, played.getNumSamples());
    expected.clear();
    for (int channel = 0; channel < 2; ++channel)
        expected.copyFrom (channel, 0, bass, channel, 0, length);

    EXPECT_TRUE (sameBits (played, expected));
    EXPECT_TRUE (prepared.processor.getActiveVoices().empty());
}
