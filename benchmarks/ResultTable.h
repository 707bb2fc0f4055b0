#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quintarelo::benchmarks
{
// The console's usual lines, and afterwards the table that compares the engine with the
// frame-by-frame loop and with the streaming bounds, row by row.
class ResultTable : public benchmark::ConsoleReporter
{
public:
    ResultTable (std::vector<int> voiceCounts, std::vector<int> blockSizes);

    void ReportRuns (const std::vector<Run>& runs) override;

    void printTable() const;

    // The names the table looks its rows up by.
    static std::string mixName (const std::string& kind, int numVoices, int numFrames);
    static constexpr const char* emptyBlockName = "emptyBlock/512";
    static constexpr const char* plainClearName = "plainClear/512";
    static constexpr const char* prepareName = "prepareToPlay";
    static constexpr const char* decodeName = "decodeKit";

    // The counter, averaged over iterations, that a mixing benchmark reports its voice-frames in.
    static constexpr const char* voiceFramesCounter = "voiceFrames";

private:
    struct Result
    {
        double nsPerIteration;
        double voiceFrames;
    };

    // Nanoseconds per iteration (a block, or one preparation), and per voice-frame mixed.
    std::optional<double> nsPerBlock (const std::string& name) const;
    std::optional<double> nsPerVoiceFrame (const std::string& name) const;

    std::vector<int> voiceCounts, blockSizes;
    std::map<std::string, Result> results;
};
} // namespace quintarelo::benchmarks
