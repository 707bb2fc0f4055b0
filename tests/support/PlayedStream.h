#pragma once

#include "DrumEngineModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quintarelo::test
{
// What a player (tests/scenarios) played of each case, as it writes it and the scenario tests read
// it: the case's name, every block's samples, and the voices after each block where the player can
// see them, then what its host's own checks found and how the case ended. Floats and integers are
// written as their bytes, so that the streams of two builds compare byte for byte.
struct PlayedCase
{
    enum class Outcome
    {
        played,
        notPlayed, // the host could not be set up, or could not take a block
        skipped    // the host ran, but what it played proves nothing, for a reason it gives
    };

    std::string name;
    Outcome outcome = Outcome::notPlayed;
    std::string reason;

    // Each a check of the host's own that failed while it played, such as a guard frame written.
    std::vector<std::string> findings;

    // Each channel end to end, and where each block starts in it and how long it is.
    std::vector<std::vector<float>> channels;
    std::vector<int> blockStarts, blockFrames;

    // Where the player sees them: the voices listed after each block, one block's after another's.
    bool voicesSeen = false;
    std::vector<DrumEngineModel::Voice> voices;
    std::vector<size_t> voiceStarts; // a block's first voice in voices, and one more for the end

    size_t numBlocks() const noexcept { return blockFrames.size(); }

    // A block's samples, a view into the channels.
    juce::AudioBuffer<float> blockAudio (size_t block);

    // The voices listed after a block.
    std::vector<DrumEngineModel::Voice> voicesAfter (size_t block) const;
};

class PlayedWriter
{
public:
    explicit PlayedWriter (std::ostream& stream) : out (stream) {}

    void beginCase (const std::string& name);
    void block (const juce::AudioBuffer<float>& audio, const std::vector<DrumEngineModel::Voice>* voices);
    void finding (const std::string& text);
    void endCase (PlayedCase::Outcome outcome, const std::string& reason);

    bool isGood() const { return out.good(); }

private:
    std::ostream& out;
};

// The next case of a stream, or nothing at its end; error says why where the stream ended inside
// a case or holds something else.
std::optional<PlayedCase> readPlayedCase (std::istream& in, std::string& error);
} // namespace quintarelo::test
