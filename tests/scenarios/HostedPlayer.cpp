// Plays scenario cases through a built bundle, as a host of its format plays it, each case from a
// fresh instance, and writes what it played:
//   quintarelo_hosted_player juce-vst3|raw-vst3|lilv OUTPUT CASE...
// juce-vst3 loads the VST 3 bundle through JUCE's hosting, raw-vst3 drives its library through
// nothing but the VST 3 interfaces (RawKit), and lilv loads the LV2 bundle through the project's
// lilv host. A tree without JUCE's hosting tests or without the LV2 bundle (Windows) plays what it
// has.

#if QUINTARELO_PLAYS_JUCE_VST3
#include "HostedKit.h"
#endif
#if QUINTARELO_PLAYS_LV2
#include "LilvInstrument.h"
#endif
#include "CasePlayer.h"
#include "RawKit.h"

#if QUINTARELO_PLAYS_JUCE_VST3
#include <juce_events/juce_events.h>
#endif

#include <iostream>
#include <map>

using namespace quintarelo::test;

namespace
{
#if QUINTARELO_PLAYS_JUCE_VST3
PlayOutcome playThroughJuce (const ScenarioCase& c, PlayedBlocks& played)
{
    auto kit = loadKit (c.sampleRate, c.maxBlockSize());

    if (kit == nullptr)
        return PlayOutcome::notPlayed ("JUCE's hosting made no instance of the bundle");

    for (const auto& block : c.blocks())
    {
        juce::MidiBuffer midiOut;
        const auto audio = playHosted (*kit, block, midiOut);
        EXPECT_TRUE (midiOut.isEmpty()) << "the plug-in sent " << midiOut.getNumEvents() << " MIDI events";

        if (! played.add (audio))
            break;
    }

    return PlayOutcome::played();
}
#endif

// VST 3 note events carry their velocity as a fraction of full scale; the plug-in hears the MIDI
// velocity it rounds to. RawKit checks that each block leaves its guard frames and spare channel
// alone.
PlayOutcome playThroughRawVst3 (const ScenarioCase& c, PlayedBlocks& played)
{
    const quintarelo::vst3host::Vst3Module module (bundleModulePath);

    if (module.getFactory() == nullptr)
        return PlayOutcome::notPlayed (module.getError());

    RawKit kit (*module.getFactory(), c.maxBlockSize(), c.sampleRate);

    if (! kit.isReady())
        return PlayOutcome::notPlayed ("the bundle's processor could not be set up");

    for (const auto& block : c.blocks())
        if (! played.add (kit.play (block.numFrames, eventsOf (block.messages))))
            break;

    return PlayOutcome::played();
}

#if QUINTARELO_PLAYS_LV2
// The plug-in must write its output sequence every block, so that its having no MIDI says
// something, and read every message of the input sequence.
PlayOutcome playThroughLilv (const ScenarioCase& c, PlayedBlocks& played)
{
    const LilvBundle bundle;
    const auto* plugin = bundle.getInstrument();

    if (plugin == nullptr)
        return PlayOutcome::notPlayed (std::string ("no plug-in ") + QUINTARELO_LV2_URI + " in " + QUINTARELO_LV2_BUNDLE_PATH);

    LilvInstrument instrument (bundle, *plugin, c.sampleRate, c.maxBlockSize());

    if (! instrument.isReady() || instrument.getNumAudioOutputs() != 2)
        return PlayOutcome::notPlayed ("no instance with two audio outputs: " + instrument.getError());

    for (const auto& block : c.blocks())
    {
        if (! instrument.setInput (block.messages))
            return PlayOutcome::notPlayed (instrument.getError());

        instrument.run (block.numFrames);
        const auto output = instrument.getOutputContents();
        EXPECT_TRUE (output.isSequence) << "the plug-in wrote no output sequence";
        EXPECT_EQ (output.midiEvents, 0) << "MIDI events in the output sequence";
        EXPECT_EQ (instrument.getInputContents().midiEvents, (int) block.messages.size()) << "MIDI events in the input sequence";

        if (! played.add (instrument.getPlayed()))
            break;
    }

    EXPECT_EQ (instrument.getReportedLatency(), 0.0f);
    return PlayOutcome::played();
}
#endif

const std::map<std::string, CasePlayer>& players()
{
    static const auto byHost = [] {
        std::map<std::string, CasePlayer> built { { "raw-vst3", playThroughRawVst3 } };
#if QUINTARELO_PLAYS_JUCE_VST3
        built.emplace ("juce-vst3", playThroughJuce);
#endif
#if QUINTARELO_PLAYS_LV2
        built.emplace ("lilv", playThroughLilv);
#endif
        return built;
    }();

    return byHost;
}
} // namespace

int main (int argc, char** argv)
{
#if QUINTARELO_PLAYS_JUCE_VST3
    // JUCE's VST 3 hosting creates plug-ins on the message thread, which this thread is made.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
#endif

    std::string hosts;

    for (const auto& entry : players())
        hosts += (hosts.empty() ? "" : "|") + entry.first;

    const auto usage = "usage: quintarelo_hosted_player " + hosts + " OUTPUT CASE...";
    const auto found = argc > 1 ? players().find (argv[1]) : players().end();

    if (found == players().end())
    {
        std::cerr << usage << "\n";
        return 2;
    }

    return playCases (argc, argv, 2, usage.c_str(), found->second);
}
