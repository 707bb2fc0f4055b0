#pragma once

#include "PlayedStream.h"
#include "ScenarioCases.h"

#include <functional>
#include <string>

namespace quintarelo::test
{
// How a host's playing of a case ended.
struct PlayOutcome
{
    PlayedCase::Outcome outcome = PlayedCase::Outcome::played;
    std::string reason;

    static PlayOutcome played() { return {}; }
    static PlayOutcome notPlayed (std::string why) { return { PlayedCase::Outcome::notPlayed, std::move (why) }; }
    static PlayOutcome skipped (std::string why) { return { PlayedCase::Outcome::skipped, std::move (why) }; }
};

// Takes what a host played of one case, block by block, into the player's stream. The host's own
// checks are GoogleTest's expectations, in the player and in the hosts it drives
// (RawKit, LilvInstrument): each that fails while the case plays goes into the stream as a
// finding, for the scenario tests to report.
class PlayedBlocks
{
public:
    explicit PlayedBlocks (PlayedWriter& writer);

    // False once a check has failed in this case, so that the player stops there.
    bool add (const juce::AudioBuffer<float>& audio, const std::vector<DrumEngineModel::Voice>* voices = nullptr);

    bool anyCheckFailed() const;

    // Every check that failed since the case began.
    std::vector<std::string> failedChecks() const;

private:
    PlayedWriter& writer;
    int firstResult;
};

using CasePlayer = std::function<PlayOutcome (const ScenarioCase&, PlayedBlocks&)>;

// A player program's whole run, on the arguments from firstArgument on: OUTPUT CASE..., each case
// played from a fresh instance into the stream written to OUTPUT. Returns its exit status: 0 once
// every case is written, whatever the host played.
int playCases (int argc, char** argv, int firstArgument, const char* usage, const CasePlayer& play);
} // namespace quintarelo::test
