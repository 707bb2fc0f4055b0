/*
 * Collects benchmark timings as they are reported and afterwards prints them as a comparison of
 * costs. ReportRuns files each run's time and voice-frames under its name; printTable rebuilds
 * those names to look the figures up, so it has to come after the benchmarks have run. A benchmark
 * that did not run or failed leaves no entry, and that absence passes as an empty optional through
 * the lookups and ratios until it is printed as a dash.
 */
#include "ResultTable.h"

#include <algorithm>
#include <cstdio>

namespace quintarelo::benchmarks
{
namespace
{
std::string cell (std::optional<double> value, const char* format)
{
    if (! value)
        return "-";

    char text[32];
    // The format must take exactly one double; text beyond 31 characters is cut, still terminated.
    std::snprintf (text, sizeof (text), format, *value);
    return text;
}

std::optional<double> ratio (std::optional<double> a, std::optional<double> b)
{
    // A zero divisor gives no ratio rather than infinity.
    if (a && b && *b > 0.0)
        return *a / *b;
    return std::nullopt;
}
} // namespace

ResultTable::ResultTable (std::vector<int> voices, std::vector<int> blocks)
    : voiceCounts (std::move (voices)), blockSizes (std::move (blocks))
{
}

std::string ResultTable::mixName (const std::string& kind, int numVoices, int numFrames)
{
    // Gives "engine/16/512" for 16 voices and 512 frames. Registration and lookup both build names
    // here, so they cannot drift apart.
    return kind + "/" + std::to_string (numVoices) + "/" + std::to_string (numFrames);
}

// With repetitions, a row keeps its fastest run.
void ResultTable::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // Aggregates such as the mean share the run's name and could displace a real run; zero
        // iterations would divide by zero below.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;

        const auto counter = run.counters.find (voiceFramesCounter);
        // The accumulated time is in seconds over all iterations: 0.002 s over 1000 iterations
        // becomes 2000 ns. A missing counter is stored as 0.
        const Result result { run.real_accumulated_time * 1e9 / (double) run.iterations,
                              counter != run.counters.end() ? counter->second.value : 0.0 };
        const auto [entry, isNew] = results.emplace (run.run_name.str(), result);

        // Time and voice-frames are replaced together, so both stay from the same run.
        if (! isNew && result.nsPerIteration < entry->second.nsPerIteration)
            entry->second = result;
    }
}

std::optional<double> ResultTable::nsPerBlock (const std::string& name) const
{
    const auto entry = results.find (name);
    if (entry == results.end())
        return std::nullopt;
    return entry->second.nsPerIteration;
}

std::optional<double> ResultTable::nsPerVoiceFrame (const std::string& name) const
{
    const auto entry = results.find (name);
    // Rows with no voices or no counter hold 0 here and have no cost per voice-frame.
    if (entry == results.end() || entry->second.voiceFrames <= 0.0)
        return std::nullopt;
    return entry->second.nsPerIteration / entry->second.voiceFrames;
}

void ResultTable::printTable() const
{
    std::printf ("\nns per voice-frame (one voice adding one stereo frame); with no voices, ratios compare whole blocks\n");
    std::printf ("engine: the fastest mixing path this processor has; baseline: the path every processor of the architecture has\n");
    std::printf ("%6s %6s | %12s | %9s %9s %9s %9s %9s | %9s %9s %9s %9s\n", "voices", "frames", "engine/block",
                 "engine", "baseline", "literal", "1/pass", "4/pass", "base/eng", "eng/lit", "eng/4pass", "eng/best");

    for (int numVoices : voiceCounts)
        for (int numFrames : blockSizes)
        {
            // Per voice-frame where there are voices, per block where there are none.
            auto cost = [&] (const char* kind) {
                const auto name = mixName (kind, numVoices, numFrames);
                return numVoices > 0 ? nsPerVoiceFrame (name) : nsPerBlock (name);
            };

            // Leaves these columns as dashes without voices, so that no whole-block time appears
            // among voice-frame costs.
            auto perVoiceFrame = [&] (const char* kind) { return numVoices > 0 ? cost (kind) : std::nullopt; };

            const auto engine = cost ("engine");
            const auto onePerPass = cost ("bound1");
            const auto fourPerPass = cost ("bound4");
            // The cheaper bound wins; if only one was measured, it stands alone.
            auto best = onePerPass;
            if (fourPerPass && (! best || *fourPerPass < *best))
                best = fourPerPass;

            // With engine at 0.5 ns and baseline at 1.0, base/eng prints 2.000. The other ratios
            // have the engine on top, so there lower is better for it.
            std::printf ("%6d %6d | %12s | %9s %9s %9s %9s %9s | %9s %9s %9s %9s\n", numVoices, numFrames,
                         cell (nsPerBlock (mixName ("engine", numVoices, numFrames)), "%.0f ns").c_str(),
                         cell (perVoiceFrame ("engine"), "%.3f").c_str(),
                         cell (perVoiceFrame ("baseline"), "%.3f").c_str(),
                         cell (perVoiceFrame ("literal"), "%.3f").c_str(),
                         cell (perVoiceFrame ("bound1"), "%.3f").c_str(),
                         cell (perVoiceFrame ("bound4"), "%.3f").c_str(),
                         cell (ratio (cost ("baseline"), engine), "%.3f").c_str(),
                         cell (ratio (engine, cost ("literal")), "%.3f").c_str(),
                         cell (ratio (engine, fourPerPass), "%.3f").c_str(),
                         cell (ratio (engine, best), "%.3f").c_str());
        }

    const auto empty = nsPerBlock (emptyBlockName);
    const auto clear = nsPerBlock (plainClearName);
    std::printf ("\nempty 512-frame block: %s, plain clear of the same buffer: %s, ratio %s\n",
                 cell (empty, "%.1f ns").c_str(), cell (clear, "%.1f ns").c_str(), cell (ratio (empty, clear), "%.3f").c_str());

    const auto inMilliseconds = [this] (const char* name) {
        // Results are held in nanoseconds whatever unit the console shows: 2,500,000 prints as
        // 2.50 ms.
        const auto ns = nsPerBlock (name);
        return cell (ns ? std::optional (*ns / 1e6) : std::nullopt, "%.2f ms");
    };

    std::printf ("decoding the kit, once per process: %s; prepareToPlay with the kit decoded: %s\n",
                 inMilliseconds (decodeName).c_str(), inMilliseconds (prepareName).c_str());
}
} // namespace quintarelo::benchmarks
