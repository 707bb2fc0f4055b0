// The groove for an Ardour session, and the check of what Ardour exported from it against the
// engine model:
//   quintarelo_ardour_groove_check write GROOVE.txt
//   quintarelo_ardour_groove_check compare IN.wav RENDER.log
// ardour/export_groove.lua reads GROOVE.txt and prints the session's cycle and latency, in the
// render's log, on the line "cycle N latency L". Exit status 0 when every sample of the export has
// the model's bits.

#include "BufferChecks.h"
#include "FloatWavFile.h"
#include "Groove.h"

#include <cstring>
#include <iostream>

using namespace quintarelo::test;

namespace
{
constexpr auto uri = QUINTARELO_LV2_URI;
constexpr int sampleRate = 48000;

int write (const juce::File& file)
{
    juce::String text;
    text << "uri " << uri << "\n"
         << "rate " << sampleRate << "\n"
         << "frames " << groove::framesToPlay (sampleRate) << "\n";

    for (const auto& hit : groove::hits())
        text << "note " << hit.tick << " " << groove::noteLength << " " << hit.channel << " " << hit.note << " " << hit.velocity << "\n";

    if (! file.replaceWithText (text, false, false, "\n"))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

// Ardour runs its cycles ahead of its outputs by their latency, and an export takes the master
// output from the session's start, so the plug-in's cycles start at frame LATENCY, LATENCY + CYCLE,
// LATENCY + 2 CYCLE... of the export; before them, it plays the export's first LATENCY frames in a
// block of their own (measured with single notes at 120 bpm in Ardour 7.3: a note at frame 250
// sounds from frame 0, one at frame 2500 from 2320, one at 6000 from 5392, at CYCLE 1024 and
// LATENCY 272).
juce::AudioBuffer<float> playModelAsArdour (int cycle, int latency)
{
    return playModelInBlocks (groove::noteOns (sampleRate), groove::framesToPlay (sampleRate), cycle, latency % cycle);
}

int compare (const juce::File& file, const juce::File& log)
{
    juce::StringArray lines;
    log.readLines (lines);
    int cycle = 0, latency = -1;

    for (const auto& line : lines)
    {
        if (const auto words = juce::StringArray::fromTokens (line, false);
            words.size() == 4 && words[0] == "cycle" && words[2] == "latency" && words[1].containsOnly ("0123456789")
            && words[3].containsOnly ("0123456789"))
        {
            cycle = words[1].getIntValue();
            latency = words[3].getIntValue();
        }
    }

    if (cycle <= 0 || latency < 0)
    {
        std::cerr << "Ardour's session did not say its cycle and latency in " << log.getFullPathName() << "\n";
        return 1;
    }

    const auto exported = readFloatStereoWav (file, sampleRate);

    if (! exported)
        return 1;

    const auto expected = playModelAsArdour (cycle, latency);

    if (const auto same = sameBits (*exported, expected); ! same)
    {
        std::cerr << "the export differs from the engine model played in cycles of " << cycle << " frames from frame "
                  << latency << ": " << same.message() << "\n";
        return 1;
    }

    std::cout << expected.getNumSamples() << " frames (" << expected.getNumSamples() / (double) sampleRate
              << " s), bit for bit the engine model's in cycles of " << cycle << " frames from frame " << latency << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto fileArgument = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]); };

    if (argc == 3 && std::strcmp (argv[1], "write") == 0)
        return write (fileArgument (2));

    if (argc == 4 && std::strcmp (argv[1], "compare") == 0)
        return compare (fileArgument (2), fileArgument (3));

    std::cerr << "usage: quintarelo_ardour_groove_check write GROOVE.txt | compare IN.wav RENDER.log\n";
    return 2;
}
