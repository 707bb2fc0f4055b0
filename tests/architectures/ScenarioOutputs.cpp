// Plays every MIDI scenario through one of the built bundles, as a host of its format plays it: in
// the scenario's own blocks at several rates, then its notes again in blocks of several fixed
// sizes, each case from a fresh instance. Writes what every case played, channel after channel, as the raw bytes of its
// 32-bit samples into OUTPUT, and prints a line a case: the byte it starts at, its channels and
// frames, its name. Built for each processor and system, so that two builds' outputs can be
// compared byte for byte (same_outputs_test.sh); the first byte that differs then names the case
// and the frame. Where the tree has no LV2 bundle (Windows), it plays the VST 3 alone.
// usage: quintarelo_scenario_outputs lv2|vst3 OUTPUT

#if QUINTARELO_PLAYS_LV2
#include "LilvInstrument.h"
#endif
#include "MidiScenarios.h"
#include "RawKit.h"

#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

using namespace quintarelo::test;

namespace
{
// The rate of the re-blocked cases, and the others the scenario's own blocks play at besides: the
// recordings' two rates and their double.
constexpr double defaultRate = 48000.0;
constexpr double otherRates[] = { 44100.0, 96000.0 };

// The host's block sizes besides the scenario's own: one frame, a power of two each side of the
// scenarios' own largest, and one that is none.
constexpr int blockSizes[] = { 1, 64, 1000, 4096 };

struct Case
{
    std::string name;
    std::vector<Block> blocks;
    int maxBlockSize;
    double sampleRate;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;

    for (const auto& scenario : midiScenarios())
    {
        cases.push_back ({ scenario.name, scenario.blocks, MidiScenario::maxBlockSize, defaultRate });

        for (double rate : otherRates)
            cases.push_back ({ scenario.name + "_" + std::to_string ((int) rate) + "Hz", scenario.blocks, MidiScenario::maxBlockSize, rate });

        for (int blockSize : blockSizes)
            cases.push_back ({ scenario.name + "_" + std::to_string (blockSize),
                               reblocked (notesOf (scenario.blocks), totalFramesOf (scenario.blocks), blockSize), blockSize, defaultRate });
    }

    return cases;
}

// Plays a case's blocks into played, one after another; false, having said why, where the bundle
// could not be played.
using Player = std::function<bool (const Case&, juce::AudioBuffer<float>& played)>;

#if QUINTARELO_PLAYS_LV2
bool playLv2 (const Case& c, juce::AudioBuffer<float>& played)
{
    const LilvBundle bundle;
    const auto* plugin = bundle.getInstrument();

    if (plugin == nullptr)
    {
        std::cerr << "no plug-in " << QUINTARELO_LV2_URI << " in " << QUINTARELO_LV2_BUNDLE_PATH << "\n";
        return false;
    }

    LilvInstrument instrument (bundle, *plugin, c.sampleRate, c.maxBlockSize);

    if (! instrument.isReady() || instrument.getNumAudioOutputs() != played.getNumChannels())
    {
        std::cerr << "no instance with two audio outputs: " << instrument.getError() << "\n";
        return false;
    }

    int start = 0;

    for (const auto& block : c.blocks)
    {
        if (! instrument.setInput (block.messages))
        {
            std::cerr << instrument.getError() << "\n";
            return false;
        }

        instrument.run (block.numFrames);
        const auto audio = instrument.getPlayed();

        for (int channel = 0; channel < played.getNumChannels(); ++channel)
            played.copyFrom (channel, start, audio, channel, 0, block.numFrames);

        start += block.numFrames;
    }

    return true;
}
#endif

bool playVst3 (const Case& c, juce::AudioBuffer<float>& played)
{
    const quintarelo::vst3host::Vst3Module module (bundleModulePath);

    if (module.getFactory() == nullptr)
    {
        std::cerr << module.getError() << "\n";
        return false;
    }

    RawKit kit (*module.getFactory(), c.maxBlockSize, c.sampleRate);

    if (! kit.isReady())
        return false;

    int start = 0;

    for (const auto& block : c.blocks)
    {
        const auto audio = kit.play (block.numFrames, eventsOf (block.messages));

        for (int channel = 0; channel < played.getNumChannels(); ++channel)
            played.copyFrom (channel, start, audio, channel, 0, block.numFrames);

        start += block.numFrames;
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    const std::string format = argc == 3 ? argv[1] : "";
    Player play;

    if (format == "vst3")
        play = playVst3;
#if QUINTARELO_PLAYS_LV2
    else if (format == "lv2")
        play = playLv2;
#endif

    if (play == nullptr)
    {
        std::cerr << "usage: quintarelo_scenario_outputs lv2|vst3 OUTPUT\n";
        return 2;
    }

    std::ofstream output (argv[2], std::ios::binary);
    std::streamoff written = 0;

    for (const auto& c : allCases())
    {
        juce::AudioBuffer<float> played (2, (int) totalFramesOf (c.blocks));

        if (! play (c, played))
        {
            std::cerr << "FAIL: " << c.name << " could not be played through the " << format << " bundle\n";
            return 1;
        }

        // Flushed before the samples, so that a reader that stops at a difference has the case.
        std::cout << written << " " << played.getNumChannels() << " " << played.getNumSamples() << " " << c.name << std::endl;

        for (int channel = 0; channel < played.getNumChannels(); ++channel)
        {
            const auto bytes = (std::streamsize) (sizeof (float) * (size_t) played.getNumSamples());
            output.write (reinterpret_cast<const char*> (played.getReadPointer (channel)), bytes);
            written += bytes;
        }
    }

    // RawKit and LilvInstrument report what went wrong in a block to GoogleTest, which
    // here has no test running and keeps it as an ad hoc result.
    if (! output.flush() || ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed())
    {
        std::cerr << "FAIL: a block was not played as a host plays it, or the output could not be written\n";
        return 1;
    }

    return 0;
}
