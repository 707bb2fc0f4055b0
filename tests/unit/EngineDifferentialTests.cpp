// The processor against the frame-by-frame model, block after block, compared bit for bit.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "ProcessorVoices.h"
#include "VellamoroAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace quintarelo::test;

namespace
{
struct MidiBlock
{
    int numFrames;
    juce::MidiBuffer midi;
};

// Mostly note-ons on any channel, with velocity 0, note-offs, controllers, short and SysEx
// messages mixed in, at random offsets.
juce::MidiBuffer randomMidi (std::mt19937& rng, int numFrames, int maxEvents)
{
    juce::MidiBuffer midi;
    const int numEvents = std::uniform_int_distribution<int> (0, maxEvents) (rng);
    auto byte = [&rng] (int lo, int hi) { return (juce::uint8) std::uniform_int_distribution<int> (lo, hi) (rng); };

    for (int e = 0; e < numEvents; ++e)
    {
        const int offset = numFrames > 0 ? byte (0, 255) % numFrames : 0;
        const int kind = byte (0, 9);

        if (kind < 6)
        {
            const juce::uint8 noteOn[] = { (juce::uint8) (0x90 | byte (0, 15)), byte (0, 127), kind == 0 ? (juce::uint8) 0 : byte (1, 127) };
            midi.addEvent (noteOn, 3, offset);
        }
        else if (kind < 8)
        {
            const juce::uint8 other[] = { (juce::uint8) (byte (0x8, 0xe) << 4 | byte (0, 15)), byte (0, 127), byte (0, 127) };
            midi.addEvent (other, 3, offset);
        }
        else if (kind == 8)
        {
            midi.addEvent (juce::MidiMessage::channelPressureChange (1 + byte (0, 15), byte (0, 127)), offset);
        }
        else
        {
            const juce::uint8 payload[] = { byte (0, 127), 0x90, byte (0, 127) };
            midi.addEvent (juce::MidiMessage::createSysExMessage (payload, 3), offset);
        }
    }

    return midi;
}

// Runs both engines over the blocks, with outputs of numChannels channels, and reports the
// first block after which the output, the voice list or the block's MIDI differs. The output
// buffer comes holding something else, which the processor must overwrite, not add to.
void expectSameAsModel (const std::vector<MidiBlock>& blocks, int numChannels)
{
    VellamoroAudioProcessor processor;
    processor.prepareToPlay (44100.0, 8192);
    DrumEngineModel model (decodeKit());

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        juce::AudioBuffer<float> actual (numChannels, blocks[b].numFrames), expected (numChannels, blocks[b].numFrames);
        auto midi = blocks[b].midi;

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (actual.getWritePointer (channel), 0.25f, blocks[b].numFrames);

        processor.processBlock (actual, midi);
        model.process (expected, blocks[b].midi);

        ASSERT_TRUE (sameBits (actual, expected)) << "block " << b << " of " << blocks[b].numFrames << " frames";
        ASSERT_TRUE (sameVoices (modelVoicesOf (processor.getActiveVoices()), model.getVoices())) << "after block " << b;
        ASSERT_TRUE (sameEvents (midi, blocks[b].midi)) << "block " << b;
    }
}

std::vector<MidiBlock> randomBlocks (unsigned seed, int count, int maxFrames, int maxEvents)
{
    std::mt19937 rng (seed);
    std::vector<MidiBlock> blocks;

    for (int b = 0; b < count; ++b)
    {
        const int numFrames = std::uniform_int_distribution<int> (0, maxFrames) (rng);
        blocks.push_back ({ numFrames, randomMidi (rng, numFrames, maxEvents) });
    }

    return blocks;
}

juce::MidiBuffer notesAt (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    for (int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 100), 0);
    return midi;
}
} // namespace

struct RandomRun
{
    const char* name;
    unsigned seed;
    int blocks, maxFrames, maxEvents, channels;
};

void PrintTo (const RandomRun& run, std::ostream* os) { *os << run.name; }

class EngineDifferential : public ::testing::TestWithParam<RandomRun>
{};

TEST_P (EngineDifferential, MatchesTheFrameByFrameModel)
{
    const auto& run = GetParam();
    expectSameAsModel (randomBlocks (run.seed, run.blocks, run.maxFrames, run.maxEvents), run.channels);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Random, EngineDifferential, ::testing::Values (
    RandomRun { "SparseHitsSmallBlocks", 1, 3000, 600, 3, 2 },
    RandomRun { "LargeBlocks", 2, 2000, 4096, 8, 2 },
    RandomRun { "BlocksOfUpTo32Frames", 3, 4000, 32, 2, 2 },
    RandomRun { "HundredsOfVoices", 4, 300, 2048, 200, 2 },
    RandomRun { "NoOutputChannels", 7, 1500, 1024, 4, 0 },
    RandomRun { "MonoOutput", 5, 1500, 1024, 4, 1 },
    RandomRun { "SixChannelOutput", 6, 1500, 1024, 4, 6 },
    RandomRun { "EightChannelOutput", 8, 1500, 1024, 4, 8 }),
    [] (const auto& test) { return std::string (test.param.name); });
// clang-format on

namespace
{
// The frames of the sample a note plays, as the kit decodes: the edges below are placed from these,
// so that they stay edges whatever the recordings' lengths.
int framesOf (int note)
{
    static const auto kit = decodeKit();
    return kit[(size_t) (note % 12)].getNumSamples();
}
} // namespace

// Voices that end exactly at a block's end, on its first frame, several in one frame, and the
// list running dry in the middle of a block: bass (36) and clap (59) voices.
TEST (EngineDifferentialEdges, VoicesEndingAtBlockEdges)
{
    const int bass = framesOf (36), clap = framesOf (59);

    // The blocks below reach their edges only where the bass is longer than its first blocks and
    // the clap than its, and the bass started beside the claps outlasts them past the 64-frame
    // block they end in, by less than the 4096-frame block after it.
    ASSERT_GT (bass, 513);
    ASSERT_GT (clap, 710);
    ASSERT_GT (bass - clap - 54, 0);
    ASSERT_LT (bass - clap - 54, 4096);

    std::vector<MidiBlock> blocks;
    // clang-format off
    blocks.push_back ({ bass, notesAt ({ 36, 36, 59 }) });  // both basses end on the block's last frame
    blocks.push_back ({ 1, {} });                           // removed when next visited
    blocks.push_back ({ 512, notesAt ({ 36 }) });
    blocks.push_back ({ bass - 512 - 1, {} });              // bass ends one frame past this block
    blocks.push_back ({ 1, {} });                           // its last frame is this block's only frame
    blocks.push_back ({ 700, notesAt ({ 59, 59, 59, 36 }) });

    for (int i = 0; i < clap - 700 - 10; ++i)               // one-frame blocks up to 10 frames before the claps' end
        blocks.push_back ({ 1, {} });

    blocks.push_back ({ 64, {} });                          // three claps end in one frame mid-block
    blocks.push_back ({ 4096, {} });                        // the list runs dry mid-block, with the bass
    blocks.push_back ({ 0, notesAt ({ 42 }) });             // a note in an empty block
    blocks.push_back ({ 100, {} });
    // clang-format on

    expectSameAsModel (blocks, 2);
}

// Voices are mixed four at a time over their whole runs: groups whose runs end at different
// frames, whole groups ending together, and voices leaving between groups. The notes: 36 bass,
// 37 crash, 39 hi-hat, 40 hi-hat foot, 43 share drum, 44 share stick, 47 clap.
using ScriptedBlocks = std::vector<std::pair<int, std::vector<int>>>; // frames, and the notes started in that block

// Where a run's voices must end for it to test what it says: the voice of a note started in a
// block plays its last frame in another block, or, as stillSounding, after the last.
struct Ending
{
    size_t startedIn;
    int note;
    int endsIn;
};

constexpr int stillSounding = -1;

struct ScriptedRun
{
    const char* name;
    ScriptedBlocks (*blocks)(); // placed from the decoded lengths, framesOf
    std::vector<Ending> endings;
};

void PrintTo (const ScriptedRun& run, std::ostream* os) { *os << run.name; }

namespace
{
// The block whose frames hold the last frame of the voice, or stillSounding.
int blockOfLastFrame (const ScriptedBlocks& blocks, const Ending& ending)
{
    juce::int64 start = 0;

    for (size_t b = 0; b < ending.startedIn; ++b)
        start += blocks[b].first;

    const auto last = start + framesOf (ending.note) - 1;

    for (size_t b = 0, begin = 0; b < blocks.size(); begin += (size_t) blocks[b++].first)
        if (last >= (juce::int64) begin && last < (juce::int64) begin + blocks[b].first)
            return (int) b;

    return stillSounding;
}
} // namespace

class EngineGroups : public ::testing::TestWithParam<ScriptedRun>
{};

TEST_P (EngineGroups, MatchTheFrameByFrameModel)
{
    const auto scripted = GetParam().blocks();

    for (const auto& ending : GetParam().endings)
        ASSERT_EQ (blockOfLastFrame (scripted, ending), ending.endsIn)
            << "the voice of note " << ending.note << " started in block " << ending.startedIn << " does not end where the run needs it to";

    std::vector<MidiBlock> blocks;

    for (const auto& [numFrames, notes] : scripted)
    {
        juce::MidiBuffer midi;
        for (int note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + (7 * (size_t) note + 13 * blocks.size()) % 127)), 0);
        blocks.push_back ({ numFrames, midi });
    }

    expectSameAsModel (blocks, 2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Scripted, EngineGroups, ::testing::Values (
    // Bass, share drum, hi-hat and share stick end at four frames of the second block, the first
    // of them at its frame 77; the crash goes on.
    ScriptedRun { "OneGroupEndingAtFourFrames",
                  [] { return ScriptedBlocks { { std::min ({ framesOf (36), framesOf (43), framesOf (39), framesOf (44) }) - 77, { 36, 43, 39, 44, 37 } },
                                               { 512, {} }, { 64, {} } }; },
                  { { 0, 36, 1 }, { 0, 43, 1 }, { 0, 39, 1 }, { 0, 44, 1 }, { 0, 37, stillSounding } } },
    // A late voice in the same group: its run is the whole block while the others end inside it.
    ScriptedRun { "GroupOfOldAndNewVoices",
                  [] { return ScriptedBlocks { { std::min (framesOf (36), framesOf (43)) - 701, { 36, 40, 43 } }, { 900, { 47 } }, { 300, { 39 } } }; },
                  { { 0, 40, 0 }, { 0, 36, 1 }, { 0, 43, 1 }, { 1, 47, stillSounding }, { 2, 39, stillSounding } } },
    // Two basses play their last frame on a block's last frame; they go on the next block's first.
    ScriptedRun { "LastFrameOnTheBlocksLast",
                  [] { return ScriptedBlocks { { framesOf (36) - 713, { 36, 36, 37 } }, { 713, { 47, 43, 40 } }, { 512, {} }, { 32, {} } }; },
                  { { 0, 36, 1 }, { 0, 37, stillSounding }, { 1, 47, stillSounding }, { 1, 43, stillSounding }, { 1, 40, stillSounding } } },
    // Nine claps end in one frame, two whole groups and one more, with a bass among them.
    ScriptedRun { "NineEndingInOneFrame",
                  [] { return ScriptedBlocks { { framesOf (47) - 41, { 47, 47, 47, 47, 47, 36, 47, 47, 47, 47 } }, { 100, {} } }; },
                  { { 0, 47, 1 }, { 0, 36, stillSounding } } },
    // A group of four ends together and the list runs dry inside the block.
    ScriptedRun { "DryOnAGroupEnd",
                  [] { return ScriptedBlocks { { framesOf (47) - 41, { 47, 47, 47, 47 } }, { 4096, {} }, { 7, { 47 } } }; },
                  { { 0, 47, 1 }, { 2, 47, stillSounding } } },
    // Empty blocks remove nothing, even voices that have played their last frame.
    ScriptedRun { "EmptyBlocksKeepFinishedVoices",
                  [] { return ScriptedBlocks { { framesOf (47), { 47, 36, 47 } }, { 0, {} }, { 0, { 39 } }, { 3, {} } }; },
                  { { 0, 47, 0 }, { 0, 36, stillSounding }, { 2, 39, stillSounding } } },
    // Voices starting in one-frame blocks, so that every group holds runs at different positions.
    ScriptedRun { "OneFrameBlocks",
                  [] { return ScriptedBlocks { { 1, { 36 } }, { 1, { 37, 39 } }, { 1, { 40 } }, { 1, { 43, 44, 47 } }, { 1, {} },
                                               { framesOf (47) - 51, { 47 } }, { 1, {} }, { 1, {} }, { 1, {} }, { 64, {} } }; },
                  { { 3, 47, 9 }, { 5, 47, 9 }, { 0, 36, stillSounding } } }),
    [] (const auto& test) { return std::string (test.param.name); });
// clang-format on
