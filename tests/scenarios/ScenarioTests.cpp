// The scenario tests: every case that a row's host plays, played by the row's player and held to
// the engine model played over the same blocks, bit for bit, and to what the case's scenario
// states; where a reference player is given, also byte for byte to what it played.
//   quintarelo_scenario_tests [GTEST FLAGS] ROW PLAYER... [--same-bytes-as REFERENCE-PLAYER...]
// ROW says which host the player drives, and so which cases it plays and what it reports:
// in-process, juce-vst3, raw-vst3, lilv or muse. PLAYER is the player's command, with an emulator
// first for a player built for another processor or system; this program runs on the build
// machine and computes the model there.

#include "BufferChecks.h"
#include "PlayerProcess.h"
#include "ScenarioCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>

using namespace quintarelo::test;

namespace
{
struct Row
{
    const char* argument;
    const char* suite;
    const std::vector<ScenarioCase>& (*cases)();
    bool voicesSeen; // the player sees the processor's voices, and writes them after every block
};

const Row rows[] = {
    { "in-process", "InProcess", scenarioCases, true },
    { "juce-vst3", "JuceVst3", scenarioCases, false },
    { "raw-vst3", "RawVst3", scenarioCases, false },
    { "lilv", "Lilv", scenarioCases, false },
    { "muse", "Muse", realTimeCases, false },
};

//==============================================================================
// The voices the scenario says its first block starts, each moved on to the block's end.
std::vector<DrumEngineModel::Voice> statedFirstVoices (const MidiScenario& scenario)
{
    std::vector<DrumEngineModel::Voice> voices;

    for (const auto& [slot, gain] : scenario.firstVoices)
        voices.push_back ({ scenario.blocks.front().numFrames, slot, gain });

    return voices;
}

// What a host played of a case against the model over the same blocks, block by block, and against
// what the scenario states: silence or sound, the first block's voices, sound before the first
// block's offsets, and silence at the end.
void expectPlaysLikeTheModel (const ScenarioCase& c, PlayedCase& played, bool voicesSeen)
{
    for (const auto& finding : played.findings)
        ADD_FAILURE() << "a check of the host's own, while it played: " << finding;

    if (played.outcome == PlayedCase::Outcome::skipped)
        GTEST_SKIP() << played.reason;

    ASSERT_EQ (played.outcome, PlayedCase::Outcome::played) << "not played: " << played.reason;

    const auto blocks = c.blocks();
    ASSERT_EQ (played.numBlocks(), blocks.size()) << "blocks played";
    ASSERT_EQ (played.channels.size(), 2u) << "output channels";
    ASSERT_EQ (played.voicesSeen, voicesSeen) << "voices written by the player";

    static const auto kit = decodeKit();
    DrumEngineModel model (kit);
    bool sounded = false;

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        ASSERT_EQ (played.blockFrames[b], blocks[b].numFrames) << "frames in block " << b;

        juce::AudioBuffer<float> expected (2, blocks[b].numFrames);
        model.process (expected, midiOf (blocks[b].messages));
        const auto audio = played.blockAudio (b);
        ASSERT_TRUE (sameBits (audio, expected)) << "block " << b << " of " << blocks[b].numFrames << " frames";

        if (voicesSeen)
        {
            ASSERT_TRUE (sameVoices (played.voicesAfter (b), model.getVoices())) << "after block " << b;
        }

        sounded = sounded || ! isSilent (audio);
    }

    const auto& scenario = *c.scenario;
    EXPECT_EQ (sounded, ! scenario.silent) << "a scenario that plays nothing matches any plug-in that plays nothing";
    EXPECT_TRUE (isSilent (played.blockAudio (blocks.size() - 1))) << "still sounding at the end";

    // What the scenario states of its first block holds in its own blocks alone.
    if (! c.inOwnBlocks())
        return;

    EXPECT_TRUE (soundsBeforeOffsetsWhereStated (scenario, played.blockAudio (0)));

    if (voicesSeen && (! scenario.firstVoices.empty() || scenario.silent))
    {
        EXPECT_TRUE (sameVoices (played.voicesAfter (0), statedFirstVoices (scenario))) << "the voices the first block starts";
    }
}

// Two players' streams of a case, byte for byte; on failure, the first place that differs.
::testing::AssertionResult sameBytes (const PlayedCase& played, const PlayedCase& reference)
{
    if (played.outcome != reference.outcome || played.blockFrames != reference.blockFrames || played.channels.size() != reference.channels.size()
        || played.voicesSeen != reference.voicesSeen)
        return ::testing::AssertionFailure() << "the two players played other blocks, or one did not play the case";

    for (size_t channel = 0; channel < played.channels.size(); ++channel)
    {
        const auto& a = played.channels[channel];
        const auto& b = reference.channels[channel];
        const auto differs = std::mismatch (a.begin(), a.end(), b.begin(), [] (float x, float y) { return std::memcmp (&x, &y, sizeof (float)) == 0; });

        if (differs.first != a.end())
        {
            const auto frame = (int) (differs.first - a.begin());
            const auto block = (size_t) (std::upper_bound (played.blockStarts.begin(), played.blockStarts.end(), frame) - played.blockStarts.begin()) - 1;
            return ::testing::AssertionFailure() << "channel " << channel << " differs first at frame " << frame << ", frame "
                                                 << frame - played.blockStarts[block] << " of block " << block << ": "
                                                 << juce::String (*differs.first, 9) << " against " << juce::String (*differs.second, 9);
        }
    }

    if (played.voiceStarts != reference.voiceStarts)
        return ::testing::AssertionFailure() << "the two players listed other numbers of voices";

    for (size_t block = 0; block + 1 < played.voiceStarts.size(); ++block)
        if (const auto same = sameVoices (played.voicesAfter (block), reference.voicesAfter (block)); ! same)
            return ::testing::AssertionFailure() << "after block " << block << ": " << same.message();

    return ::testing::AssertionSuccess();
}

//==============================================================================
// The row's player, and the reference player where there is one, started once with every case
// that is to run, in the table's order; each test then reads its case from them.
class Players : public ::testing::Environment
{
public:
    Players (std::vector<std::string> player, std::vector<std::string> referencePlayer)
        : playerCommand (std::move (player)), referenceCommand (std::move (referencePlayer))
    {
    }

    void SetUp() override
    {
        std::vector<std::string> names;
        const auto& unitTest = *::testing::UnitTest::GetInstance();

        for (int s = 0; s < unitTest.total_test_suite_count(); ++s)
            for (int t = 0; t < unitTest.GetTestSuite (s)->total_test_count(); ++t)
                if (const auto* test = unitTest.GetTestSuite (s)->GetTestInfo (t); test->should_run())
                    names.push_back (test->name());

        if (names.empty())
            return;

        tested = std::make_unique<PlayerProcess> (playerCommand, names);
        ASSERT_EQ (tested->getStartError(), "");

        if (! referenceCommand.empty())
        {
            reference = std::make_unique<PlayerProcess> (referenceCommand, names);
            ASSERT_EQ (reference->getStartError(), "");
        }
    }

    void TearDown() override
    {
        for (auto* player : { tested.get(), reference.get() })
        {
            if (player != nullptr)
            {
                EXPECT_EQ (player->finish(), "");
            }
        }

        std::cout << cases << " cases, " << frames << " frames in " << blocks << " blocks played and held to the engine model"
                  << (reference != nullptr ? ", and byte for byte to the reference player" : "") << "\n";
    }

    bool hasReference() const noexcept { return reference != nullptr; }

    // The player's next case, which must be the named one.
    static ::testing::AssertionResult nextCase (PlayerProcess& player, const std::string& name, std::optional<PlayedCase>& played)
    {
        std::string error;
        played = player.next (error);

        if (! played)
            return ::testing::AssertionFailure() << error;

        if (played->name != name)
            return ::testing::AssertionFailure() << "the player played " << played->name << " where it should have played " << name
                                                 << ": cases are played in the table's order, so run without --gtest_shuffle";

        return ::testing::AssertionSuccess();
    }

    PlayerProcess& getTested() { return *tested; }
    PlayerProcess& getReference() { return *reference; }

    void count (const PlayedCase& played)
    {
        ++cases;
        blocks += (long long) played.numBlocks();
        frames += played.channels.empty() ? 0 : (long long) played.channels.front().size();
    }

private:
    std::vector<std::string> playerCommand, referenceCommand;
    std::unique_ptr<PlayerProcess> tested, reference;
    long long cases = 0, frames = 0, blocks = 0;
};

Players* players = nullptr;

class ScenarioPlayback : public ::testing::Test
{
public:
    ScenarioPlayback (const ScenarioCase& played, bool seen) : scenarioCase (played), voicesSeen (seen) {}

    void TestBody() override
    {
        std::optional<PlayedCase> played, reference;
        ASSERT_TRUE (Players::nextCase (players->getTested(), scenarioCase.name, played));

        if (players->hasReference())
        {
            ASSERT_TRUE (Players::nextCase (players->getReference(), scenarioCase.name, reference));
            EXPECT_TRUE (sameBytes (*played, *reference)) << "against the reference player";
        }

        players->count (*played);
        expectPlaysLikeTheModel (scenarioCase, *played, voicesSeen);
    }

private:
    const ScenarioCase& scenarioCase;
    bool voicesSeen;
};

int usage()
{
    std::cerr << "usage: quintarelo_scenario_tests [GTEST FLAGS] ROW PLAYER... [--same-bytes-as REFERENCE-PLAYER...]\n  ROW:";

    for (const auto& row : rows)
        std::cerr << " " << row.argument;

    std::cerr << "\n";
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc < 3)
        return usage();

    const auto* row = std::find_if (std::begin (rows), std::end (rows), [&] (const Row& r) { return std::strcmp (r.argument, argv[1]) == 0; });

    if (row == std::end (rows))
        return usage();

    const std::vector<std::string> arguments (argv + 2, argv + argc);
    const auto separator = std::find (arguments.begin(), arguments.end(), "--same-bytes-as");
    const std::vector<std::string> player (arguments.begin(), separator);
    const std::vector<std::string> reference (separator == arguments.end() ? separator : separator + 1, arguments.end());

    if (player.empty() || (separator != arguments.end() && reference.empty()))
        return usage();

    for (const auto& c : row->cases())
        ::testing::RegisterTest (row->suite, c.name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                 [&c, row]() -> ScenarioPlayback* { return new ScenarioPlayback (c, row->voicesSeen); });

    players = new Players (player, reference);
    ::testing::AddGlobalTestEnvironment (players);
    return RUN_ALL_TESTS();
}
