/*
 * Plays the cases named on the command line one after another through a callback, and writes the
 * blocks, failed checks and outcome of each into one output stream. GoogleTest gathers the results
 * of the whole process in a single list that grows from case to case. Each PlayedBlocks therefore
 * notes the length of that list when it is made, and reads only what came after.
 */
#include "CasePlayer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace quintarelo::test
{
namespace
{
// No test runs in a player, so GoogleTest keeps every result as an ad hoc one.
const ::testing::TestResult& results() { return ::testing::UnitTest::GetInstance()->ad_hoc_test_result(); }
} // namespace

PlayedBlocks::PlayedBlocks (PlayedWriter& w) : writer (w), firstResult (results().total_part_count()) {}

bool PlayedBlocks::add (const juce::AudioBuffer<float>& audio, const std::vector<DrumEngineModel::Voice>* voices)
{
    // The block is written before the checks are looked at, so the block in which a check failed
    // is still in the stream.
    writer.block (audio, voices);
    return ! anyCheckFailed();
}

bool PlayedBlocks::anyCheckFailed() const { return ! failedChecks().empty(); }

std::vector<std::string> PlayedBlocks::failedChecks() const
{
    std::vector<std::string> failed;

    for (int i = firstResult; i < results().total_part_count(); ++i)
        if (const auto& result = results().GetTestPartResult (i); result.failed())
            failed.push_back (std::string (result.file_name() != nullptr ? result.file_name() : "") + ":"
                              + std::to_string (result.line_number()) + ": " + result.message());

    return failed;
}

int playCases (int argc, char** argv, int firstArgument, const char* usage, const CasePlayer& play)
{
    // An output name without any case is accepted: it gives a stream without cases and status 0.
    if (argc <= firstArgument)
    {
        std::cerr << usage << "\n";
        return 2;
    }

    std::ofstream output (argv[firstArgument], std::ios::binary);
    PlayedWriter writer (output);

    for (int i = firstArgument + 1; i < argc && writer.isGood(); ++i)
    {
        writer.beginCase (argv[i]);
        // Made before play is called, since a check that failed earlier than this would not be
        // counted to the case. If earlier cases left 3 results, this one reads from index 3.
        PlayedBlocks blocks (writer);
        const auto* c = findCase (argv[i]);
        const auto outcome = c != nullptr ? play (*c, blocks) : PlayOutcome::notPlayed ("no case of this name in the tables");

        for (const auto& failed : blocks.failedChecks())
            writer.finding (failed);

        writer.endCase (outcome.outcome, outcome.reason);
    }

    if (! writer.isGood())
    {
        std::cerr << "cannot write what was played into " << argv[firstArgument] << "\n";
        return 1;
    }

    return 0;
}
} // namespace quintarelo::test
