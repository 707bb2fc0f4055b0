/*
 * Builds the two tables of cases that players look up by name. Each table is a function-local
 * static, built once on first use and const from then on, so references to it and the pointers
 * from findCase stay valid until the program's statics are destroyed.
 */
#include "ScenarioCases.h"

#include "Groove.h"

namespace quintarelo::test
{
std::vector<Block> ScenarioCase::blocks() const
{
    if (inOwnBlocks())
        return scenario->blocks;

    return reblocked (notesOf (scenario->blocks), totalFrames(), blockSize);
}

const std::vector<ScenarioCase>& scenarioCases()
{
    static const auto cases = [] {
        std::vector<ScenarioCase> all;

        for (auto& scenario : midiScenarios())
        {
            // All eight cases of a scenario share this one copy; their names are built from it,
            // since the original has been moved from.
            const auto shared = std::make_shared<const MidiScenario> (std::move (scenario));

            for (double rate : { 44100.0, 48000.0, 96000.0 })
                all.push_back ({ shared->name + "_" + std::to_string ((int) rate) + "Hz", shared, rate, 0, {} });

            for (int blockSize : { 1, 64, 512, 1000, 4096 })
                all.push_back ({ shared->name + "_Blocks" + std::to_string (blockSize), shared, 48000.0, blockSize, {} });
        }

        return all;
    }();

    return cases;
}

const std::vector<ScenarioCase>& realTimeCases()
{
    static const auto cases = [] {
        constexpr int rate = 48000, period = 1024;
        // A groove of 100000 frames would give 2 + 1 seconds, so 144000 frames would be played.
        const auto seconds = groove::framesToPlay (rate) / rate + 1;

        auto scenario = std::make_shared<MidiScenario>();
        scenario->name = "Groove";
        scenario->blocks = reblocked (groove::noteOns (rate), seconds * rate, MidiScenario::maxBlockSize);
        return std::vector<ScenarioCase> { { "Groove_Blocks" + std::to_string (period), scenario, (double) rate, period, groove::toMidiFile } };
    }();

    return cases;
}

const ScenarioCase* findCase (const std::string& name)
{
    for (const auto* table : { &scenarioCases(), &realTimeCases() })
        for (const auto& c : *table)
            if (c.name == name)
                return &c;

    return nullptr;
}
} // namespace quintarelo::test
