// The bundle loaded through JUCE's VST 3 hosting, as a host application loads it: what the host
// is told about it, and what it plays, compared bit for bit with the engine model.

#include "HostedKit.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

using namespace quintarelo::test;
using juce::MidiMessage;

namespace
{
constexpr int maxBlockSize = 512;

// Longer than the longest sample (the crash, 80111 frames), so every voice has ended by the end.
constexpr int tailFrames = 160 * maxBlockSize;

void appendQuiet (std::vector<Block>& blocks, int numFrames)
{
    for (; numFrames > 0; numFrames -= maxBlockSize)
        blocks.push_back ({ std::min (numFrames, maxBlockSize), {} });
}

struct PlaybackCase
{
    std::string name;
    std::vector<Block> blocks;
    bool silent = false;
};

void PrintTo (const PlaybackCase& c, std::ostream* os) { *os << c.name; }

std::vector<PlaybackCase> playbackCases()
{
    std::vector<PlaybackCase> cases;

    const auto add = [&cases] (std::string name, std::vector<Block> blocks, bool silent = false)
    {
        appendQuiet (blocks, tailFrames);
        cases.push_back ({ std::move (name), std::move (blocks), silent });
    };

    add ("OneNote", { { maxBlockSize, { on (1, 36, 100) } } });

    {
        std::vector<Block> blocks;

        for (int channel = 1; channel <= 16; ++channel)
            blocks.push_back ({ 256, { on (channel, 35 + channel, 8 * channel - 1) } });

        add ("EverySlotAndChannel", blocks);
    }

    {
        std::vector<Block> blocks;

        for (int note = 0; note < 128; ++note)
            blocks.push_back ({ 64, { on (1 + note % 16, note, 100) } });

        add ("EveryNoteNumber", blocks);
    }

    {
        std::vector<Block> blocks;

        for (int velocity = 1; velocity < 128; ++velocity)
            blocks.push_back ({ 32, { on (3, 48, velocity) } });

        add ("EveryVelocity", blocks);
    }

    add ("VelocityZeroStartsNothing", { { maxBlockSize, { on (1, 36, 0), on (10, 49, 0, 100), on (16, 127, 0, 511) } } }, true);

    add ("OnlyNoteOnsSound",
         { { maxBlockSize,
             { { MidiMessage::noteOff (1, 36, (juce::uint8) 100), 0 },
               { MidiMessage::controllerEvent (1, 7, 100), 10 },
               { MidiMessage::programChange (2, 5), 20 },
               { MidiMessage::pitchWheel (3, 12000), 30 },
               { MidiMessage::channelPressureChange (4, 90), 40 },
               { MidiMessage::aftertouchChange (5, 38, 80), 50 },
               { MidiMessage::allNotesOff (6), 60 } } } },
         true);

    add ("NoteOffsStopNothing",
         { { 128, { on (1, 49, 127), on (2, 38, 100) } },
           { 128, { { MidiMessage::noteOff (1, 49, (juce::uint8) 64), 0 }, { MidiMessage::noteOff (2, 38), 5 } } },
           { 128, { { MidiMessage::allNotesOff (1), 0 }, { MidiMessage::allSoundOff (2), 1 } } } });

    add ("NotesAtOffsetsInTheBlock", { { maxBlockSize, { on (1, 36, 90, 1), on (2, 38, 80, 255), on (3, 42, 127, 511) } } });

    add ("StackedNotes",
         { { maxBlockSize,
             { on (1, 49, 127), on (1, 49, 127), on (1, 49, 127), on (1, 49, 127),
               on (1, 36, 127, 3), on (2, 36, 127, 3), on (3, 38, 127, 3), on (4, 59, 127, 3) } } });

    add ("NotesWhileOthersSound",
         { { 100, { on (1, 49, 127) } },
           { 300, {} },
           { maxBlockSize, { on (5, 36, 100, 10) } },
           { 1, { on (16, 40, 60) } },
           { 511, { on (1, 49, 64, 200), on (9, 46, 110, 510) } },
           { 2, { on (2, 42, 30, 1) } } });

    {
        std::vector<Block> blocks { { 1, { on (10, 49, 127) } } };

        for (int i = 0; i < 200; ++i)
            blocks.push_back ({ std::array<int, 6> { 1, 7, 64, 511, 512, 333 }[(size_t) i % 6], {} });

        add ("CrashAcrossBlockBoundaries", blocks);
    }

    return cases;
}

// Every size from 1 to the prepared maximum once, in a shuffled order, then sizes at random, with
// a few MIDI messages of the kinds a keyboard sends at random frames of each block.
std::vector<Block> randomBlocks (juce::int64 seed)
{
    juce::Random random (seed);

    std::vector<int> sizes (maxBlockSize);
    std::iota (sizes.begin(), sizes.end(), 1);

    for (int i = (int) sizes.size() - 1; i > 0; --i)
        std::swap (sizes[(size_t) i], sizes[(size_t) random.nextInt (i + 1)]);

    for (int i = 0; i < 1000; ++i)
        sizes.push_back (1 + random.nextInt (maxBlockSize));

    std::vector<Block> blocks;

    for (const auto size : sizes)
    {
        Block block { size, {} };

        for (int n = std::max (0, random.nextInt (6) - 2); --n >= 0;)
        {
            const int channel = 1 + random.nextInt (16);
            const int note = random.nextInt (128);
            const int value = random.nextInt (128);
            const int kind = random.nextInt (10);
            const auto message = kind < 7   ? MidiMessage::noteOn (channel, note, (juce::uint8) value)
                               : kind < 9   ? MidiMessage::noteOff (channel, note, (juce::uint8) value)
                                            : MidiMessage::controllerEvent (channel, 1 + note % 100, value);
            block.messages.push_back ({ message, random.nextInt (size) });
        }

        blocks.push_back (std::move (block));
    }

    appendQuiet (blocks, tailFrames);
    return blocks;
}

// Plays the blocks through a fresh instance and a fresh model; each block must match in every
// bit, and no MIDI may come back out. Returns whether anything sounded.
bool playsLikeTheModel (double sampleRate, const std::vector<Block>& blocks)
{
    auto kit = loadKit (sampleRate, maxBlockSize);

    if (kit == nullptr)
        return false;

    DrumEngineModel model (decodeKit());
    bool sounded = false;
    juce::AudioBuffer<float> played;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        juce::MidiBuffer midiOut;
        played = playHosted (*kit, blocks[i], midiOut);
        const auto expected = playModel (model, blocks[i]);

        EXPECT_TRUE (sameBits (played, expected)) << "block " << i << " of " << blocks[i].numFrames << " frames";
        EXPECT_TRUE (midiOut.isEmpty()) << "block " << i << " sent " << midiOut.getNumEvents() << " MIDI events";

        if (::testing::Test::HasFailure())
            return sounded;

        sounded = sounded || ! isSilent (expected);
    }

    EXPECT_TRUE (isSilent (played)) << "still sounding at the end";
    return sounded;
}

const auto sampleRates = ::testing::Values (44100.0, 48000.0);

std::string rateName (double sampleRate) { return std::to_string ((int) sampleRate); }
} // namespace

//==============================================================================
TEST (HostedDescription, IsAStereoDrumInstrumentWithoutInputs)
{
    const auto description = describeBundle();

    EXPECT_EQ (description.pluginFormatName.toStdString(), "VST3");
    EXPECT_EQ (description.name.toStdString(), "Quintarelo");
    EXPECT_EQ (description.manufacturerName.toStdString(), "Quorvek");
    EXPECT_EQ (description.version.toStdString(), "1.0.0");
    EXPECT_EQ (description.category.toStdString(), "Instrument|Drum");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (juce::File (description.fileOrIdentifier), juce::File (QUINTARELO_BUNDLE_PATH));
}

TEST (HostedInstance, HasOneStereoOutputAndTakesMidiWithoutSendingAny)
{
    auto kit = loadKit (44100.0, maxBlockSize);
    ASSERT_NE (kit, nullptr);

    EXPECT_EQ (kit->getName().toStdString(), "Quintarelo");
    EXPECT_EQ (kit->getBusCount (true), 0);
    ASSERT_EQ (kit->getBusCount (false), 1);

    auto* output = kit->getBus (false, 0);
    EXPECT_EQ (output->getName().toStdString(), "Output");
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_EQ (kit->getTotalNumInputChannels(), 0);
    EXPECT_EQ (kit->getTotalNumOutputChannels(), 2);

    // The host asks the bundle's event buses, so these answer for what a host sees.
    EXPECT_TRUE (kit->acceptsMidi());
    EXPECT_FALSE (kit->producesMidi());
    EXPECT_FALSE (kit->isMidiEffect());
}

//==============================================================================
class HostedPlayback : public ::testing::TestWithParam<std::tuple<PlaybackCase, double>>
{
};

TEST_P (HostedPlayback, MatchesTheModelBitForBit)
{
    const auto& [playbackCase, sampleRate] = GetParam();
    const bool sounded = playsLikeTheModel (sampleRate, playbackCase.blocks);

    if (! HasFailure())
        EXPECT_EQ (sounded, ! playbackCase.silent) << "a case that plays nothing matches any plug-in that plays nothing";
}

INSTANTIATE_TEST_SUITE_P (Cases,
                          HostedPlayback,
                          ::testing::Combine (::testing::ValuesIn (playbackCases()), sampleRates),
                          [] (const auto& info)
                          { return std::get<0> (info.param).name + "_" + rateName (std::get<1> (info.param)); });

class HostedRandomPlayback : public ::testing::TestWithParam<double>
{
};

TEST_P (HostedRandomPlayback, BlocksOfEverySizeMatchTheModelBitForBit)
{
    EXPECT_TRUE (playsLikeTheModel (GetParam(), randomBlocks (20240611)));
}

INSTANTIATE_TEST_SUITE_P (Rates, HostedRandomPlayback, sampleRates, [] (const auto& info) { return rateName (info.param); });

//==============================================================================
// A note at frame n of a block sounds from the block's first frame, exactly as one at frame 0.
// Every sample has sound within its first 32 frames, so each offset changes what a plug-in that
// honoured it would play.
TEST (HostedTiming, NoteOffsetsAreIgnored)
{
    for (const int offset : { 32, 300, maxBlockSize - 1 })
    {
        SCOPED_TRACE ("offset " + std::to_string (offset));
        auto atOffset = loadKit (44100.0, maxBlockSize);
        auto atStart = loadKit (44100.0, maxBlockSize);
        ASSERT_TRUE (atOffset != nullptr && atStart != nullptr);

        juce::MidiBuffer midiOut;
        auto played = playHosted (*atOffset, { maxBlockSize, { on (1, 38, 100, offset) } }, midiOut);
        const auto reference = playHosted (*atStart, { maxBlockSize, { on (1, 38, 100) } }, midiOut);

        EXPECT_TRUE (sameBits (played, reference));

        juce::AudioBuffer<float> beforeOffset (played.getArrayOfWritePointers(), 2, offset);
        EXPECT_FALSE (isSilent (beforeOffset));
    }
}

//==============================================================================
TEST (HostedState, RestoresIntoASecondInstanceThatStartsSilentAndPlaysTheSame)
{
    auto first = loadKit (44100.0, maxBlockSize);
    auto second = loadKit (44100.0, maxBlockSize);
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // Saved while a crash sounds: the state holds no voices.
    juce::MidiBuffer midiOut;
    playHosted (*first, { maxBlockSize, { on (1, 49, 127) } }, midiOut);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);   // the host's own wrapping of the component and controller data

    second->setStateInformation (state.getData(), (int) state.getSize());

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (restored, state);

    EXPECT_TRUE (isSilent (playHosted (*second, { maxBlockSize, {} }, midiOut)));

    // The first, prepared again, starts silent too; from there both must play as a fresh model.
    first->releaseResources();
    first->prepareToPlay (44100.0, maxBlockSize);
    DrumEngineModel model (decodeKit());

    for (const auto& block : std::vector<Block> { { maxBlockSize, { on (1, 36, 100), on (2, 43, 70, 9) } }, { 300, {} }, { maxBlockSize, { on (7, 40, 127) } } })
    {
        const auto expected = playModel (model, block);
        EXPECT_TRUE (sameBits (playHosted (*second, block, midiOut), expected)) << "restored";
        EXPECT_TRUE (sameBits (playHosted (*first, block, midiOut), expected)) << "original";
    }
}

//==============================================================================
// However the host prepares again, the kit is back and nothing from before is still sounding.
TEST (HostedLifecycle, PreparingAgainAfterReleaseLeavesNothingSounding)
{
    const struct
    {
        double sampleRate;
        int blockSize;
    } preparations[] = { { 44100.0, maxBlockSize }, { 48000.0, maxBlockSize }, { 48000.0, 128 }, { 44100.0, 64 } };

    auto kit = loadKit (44100.0, maxBlockSize);
    ASSERT_NE (kit, nullptr);
    int blockSize = maxBlockSize;

    for (const auto& preparation : preparations)
    {
        SCOPED_TRACE (std::to_string (preparation.sampleRate) + " Hz, " + std::to_string (preparation.blockSize) + " frames");

        juce::MidiBuffer midiOut;
        ASSERT_FALSE (isSilent (playHosted (*kit, { blockSize, { on (1, 49, 127) } }, midiOut)));

        kit->releaseResources();
        kit->prepareToPlay (preparation.sampleRate, preparation.blockSize);
        blockSize = preparation.blockSize;

        EXPECT_TRUE (isSilent (playHosted (*kit, { blockSize, {} }, midiOut)));

        DrumEngineModel model (decodeKit());

        for (const auto& block : std::vector<Block> { { blockSize, { on (1, 37, 90) } }, { blockSize, {} }, { blockSize, { on (4, 42, 20) } } })
            EXPECT_TRUE (sameBits (playHosted (*kit, block, midiOut), playModel (model, block)));
    }
}
