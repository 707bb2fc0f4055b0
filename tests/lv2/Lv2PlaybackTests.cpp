// The built LV2 bundle played through a lilv host: every MIDI scenario in its own blocks, and its
// notes again in blocks of fixed sizes, each compared end to end with the engine model played over
// the same blocks, bit for bit. No MIDI may come back out of the plug-in.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "LilvInstrument.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::test;

namespace
{
juce::AudioBuffer<float> playModelOver (const std::vector<Block>& blocks)
{
    DrumEngineModel model (decodeKit());
    juce::AudioBuffer<float> played (2, (int) totalFramesOf (blocks));
    int start = 0;

    for (const auto& block : blocks)
    {
        juce::AudioBuffer<float> view (played.getArrayOfWritePointers(), 2, start, block.numFrames);
        model.process (view, midiOf (block.messages));
        start += block.numFrames;
    }

    return played;
}

struct Played
{
    juce::AudioBuffer<float> audio;
    int midiIn = 0, midiOut = 0, blocksWithoutOutputSequence = 0;
};

// The blocks through the instrument, end to end, with what its atom sequences held.
Played playThrough (LilvInstrument& instrument, const std::vector<Block>& blocks)
{
    Played played { juce::AudioBuffer<float> (instrument.getNumAudioOutputs(), (int) totalFramesOf (blocks)) };
    int start = 0;

    for (const auto& block : blocks)
    {
        if (! instrument.setInput (block.messages))
        {
            ADD_FAILURE() << instrument.getError();
            break;
        }

        instrument.run (block.numFrames);
        const auto audio = instrument.getPlayed();

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            played.audio.copyFrom (channel, start, audio, channel, 0, block.numFrames);

        const auto output = instrument.getOutputContents();
        played.midiIn += instrument.getInputContents().midiEvents;
        played.midiOut += output.midiEvents;
        played.blocksWithoutOutputSequence += output.isSequence ? 0 : 1;
        start += block.numFrames;
    }

    return played;
}

// Plays the blocks through a fresh instance for blocks of up to maxBlockLength frames, checks what
// it plays against the model's audio over the same blocks, and returns what it played.
juce::AudioBuffer<float> expectPlaysLikeTheModel (const MidiScenario& scenario, const std::vector<Block>& blocks, const juce::AudioBuffer<float>& expected,
                                                  double sampleRate, int maxBlockLength)
{
    const LilvBundle bundle;
    const auto* plugin = bundle.getInstrument();

    if (plugin == nullptr)
    {
        ADD_FAILURE() << "no plug-in " << QUINTARELO_LV2_URI << " in the bundle";
        return {};
    }

    LilvInstrument instrument (bundle, *plugin, sampleRate, maxBlockLength);

    if (! instrument.isReady() || instrument.getNumAudioOutputs() != 2)
    {
        ADD_FAILURE() << "no instance with two audio outputs: " << instrument.getError();
        return {};
    }

    const auto played = playThrough (instrument, blocks);

    EXPECT_TRUE (sameBits (played.audio, expected));
    EXPECT_EQ (! isSilent (expected), ! scenario.silent) << "a scenario that plays nothing matches any plug-in that plays nothing";

    // The plug-in wrote its output sequence every block, so its having no MIDI says something,
    // and every message reached it.
    EXPECT_EQ (played.midiOut, 0);
    EXPECT_EQ (played.blocksWithoutOutputSequence, 0);
    EXPECT_EQ (played.midiIn, (int) notesOf (blocks).size());
    EXPECT_EQ (instrument.getReportedLatency(), 0.0f);

    std::cout << scenario.name << " at " << sampleRate << " Hz, blocks of up to " << maxBlockLength << " frames: "
              << played.audio.getNumSamples() << " frames in " << blocks.size() << " blocks compared, " << played.midiIn
              << " MIDI events in, " << played.midiOut << " out" << std::endl;

    return played.audio;
}

const auto scenarios = ::testing::ValuesIn (midiScenarios());
} // namespace

//==============================================================================
class Lv2ScenarioPlayback : public ::testing::TestWithParam<std::tuple<MidiScenario, double>>
{
};

TEST_P (Lv2ScenarioPlayback, MatchesTheModelBitForBitInItsOwnBlocks)
{
    const auto& [scenario, sampleRate] = GetParam();
    auto played = expectPlaysLikeTheModel (scenario, scenario.blocks, playModelOver (scenario.blocks), sampleRate,
                                           MidiScenario::maxBlockSize);

    if (played.getNumSamples() > 0)
    {
        const juce::AudioBuffer<float> firstBlock (played.getArrayOfWritePointers(), played.getNumChannels(), scenario.blocks.front().numFrames);
        EXPECT_TRUE (soundsBeforeOffsetsWhereStated (scenario, firstBlock));
    }
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          Lv2ScenarioPlayback,
                          ::testing::Combine (scenarios, ::testing::Values (44100.0, 48000.0)),
                          [] (const auto& test) { return std::get<0> (test.param).name + "_" + std::to_string ((int) std::get<1> (test.param)); });

// The host's block size is the instrument's timing grid: the same notes land in other blocks and
// start at other frames, as the model shows.
class Lv2ReblockedPlayback : public ::testing::TestWithParam<std::tuple<MidiScenario, int>>
{
};

TEST_P (Lv2ReblockedPlayback, MatchesTheModelBitForBitInBlocksOfOneSize)
{
    const auto& [scenario, blockSize] = GetParam();
    const auto notes = notesOf (scenario.blocks);
    const auto totalFrames = totalFramesOf (scenario.blocks);

    // The model cuts the notes into blocks by itself.
    expectPlaysLikeTheModel (scenario, reblocked (notes, totalFrames, blockSize), playModelInBlocks (notes, totalFrames, blockSize),
                             48000.0, blockSize);
}

INSTANTIATE_TEST_SUITE_P (Scenarios,
                          Lv2ReblockedPlayback,
                          ::testing::Combine (scenarios, ::testing::Values (1, 64, 512, 1000, 4096)),
                          [] (const auto& test) { return std::get<0> (test.param).name + "_" + std::to_string (std::get<1> (test.param)); });
