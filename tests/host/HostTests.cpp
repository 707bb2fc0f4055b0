// The bundle loaded through JUCE's VST 3 hosting, as a host application loads it: what the host
// is told about it, and that preparing again leaves nothing sounding. The scenario tests
// (tests/scenarios) play every MIDI scenario through it.

#include "HostedKit.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;

namespace
{
constexpr int maxBlockSize = MidiScenario::maxBlockSize;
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
