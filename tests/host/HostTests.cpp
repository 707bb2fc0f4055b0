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
constexpr int maxBlockSize = MidiScenario::maxBlockSize;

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
                                 : kind < 9 ? MidiMessage::noteOff (channel, note, (juce::uint8) value)
                                            : MidiMessage::controllerEvent (channel, 1 + note % 100, value);
            block.messages.push_back ({ message, random.nextInt (size) });
        }

        blocks.push_back (std::move (block));
    }

    appendTail (blocks);
    return blocks;
}

// What a run of blocks played: whether anything sounded, and the first block as the host got it.
struct Played
{
    bool sounded = false;
    juce::AudioBuffer<float> firstBlock;
};

// Plays the blocks through a fresh instance and a fresh model; each block must match in every
// bit, and no MIDI may come back out.
Played playLikeTheModel (double sampleRate, const std::vector<Block>& blocks)
{
    auto kit = loadKit (sampleRate, maxBlockSize);

    if (kit == nullptr)
        return {};

    DrumEngineModel model (decodeKit());
    Played result;
    juce::AudioBuffer<float> played;

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        juce::MidiBuffer midiOut;
        played = playHosted (*kit, blocks[i], midiOut);
        const auto expected = playModel (model, blocks[i]);

        EXPECT_TRUE (sameBits (played, expected)) << "block " << i << " of " << blocks[i].numFrames << " frames";
        EXPECT_TRUE (midiOut.isEmpty()) << "block " << i << " sent " << midiOut.getNumEvents() << " MIDI events";

        if (::testing::Test::HasFailure())
            return result;

        if (i == 0)
            result.firstBlock = played;

        result.sounded = result.sounded || ! isSilent (expected);
    }

    EXPECT_TRUE (isSilent (played)) << "still sounding at the end";
    return result;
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
class HostedPlayback : public ::testing::TestWithParam<std::tuple<MidiScenario, double>>
{
};

TEST_P (HostedPlayback, MatchesTheModelBitForBit)
{
    const auto& [scenario, sampleRate] = GetParam();
    const auto played = playLikeTheModel (sampleRate, scenario.blocks);

    if (! HasFailure())
    {
        EXPECT_EQ (played.sounded, ! scenario.silent) << "a scenario that plays nothing matches any plug-in that plays nothing";
        EXPECT_TRUE (soundsBeforeOffsetsWhereStated (scenario, played.firstBlock));
    }
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          HostedPlayback,
                          ::testing::Combine (::testing::ValuesIn (midiScenarios()), sampleRates),
                          [] (const auto& test) { return std::get<0> (test.param).name + "_" + rateName (std::get<1> (test.param)); });

class HostedRandomPlayback : public ::testing::TestWithParam<double>
{
};

TEST_P (HostedRandomPlayback, BlocksOfEverySizeMatchTheModelBitForBit)
{
    EXPECT_TRUE (playLikeTheModel (GetParam(), randomBlocks (20240611)).sounded);
}

INSTANTIATE_TEST_SUITE_P (Rates, HostedRandomPlayback, sampleRates, [] (const auto& test) { return rateName (test.param); });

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
