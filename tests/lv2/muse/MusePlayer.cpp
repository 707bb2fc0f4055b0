// Plays real-time scenario cases through the LV2 bundle in MusE, and writes what MusE played, for
// the scenario tests to hold to the model:
//   quintarelo_muse_player PLAY_SCRIPT SESSION_WRITER LV2_FOLDER URI OUTPUT CASE...
// Each case's MIDI file is made into a MusE project and played over JACK at a period of the case's
// block size, from the transport's start for the case's length in whole seconds
// (play_through_muse.sh, with the session writer); the recording, decoded, is written as the
// case's blocks. A run that the script skips, as it does where the JACK server had an xrun, is a
// skipped case, with the script's reason.

#include "CasePlayer.h"
#include "FloatWavFile.h"

#include <juce_core/juce_core.h>

#include <iostream>

using namespace quintarelo::test;

namespace
{
// What play_through_muse.sh needs besides a case: its own path, the session writer, the folder
// LV2 hosts look in and the bundle's URI.
juce::StringArray scriptArguments;

// The script's exit status where it skipped, as ctest's SKIP_RETURN_CODE takes it.
constexpr int skippedStatus = 77;

PlayOutcome playThroughMuse (const ScenarioCase& c, PlayedBlocks& played)
{
    const auto rate = (int) c.sampleRate;

    if (! c.midiFile || c.inOwnBlocks() || c.totalFrames() % rate != 0)
        return PlayOutcome::notPlayed ("not a case for a host that plays a MIDI file for whole seconds in blocks of its period");

    const juce::TemporaryFile midiFile (".mid"), recording (".wav");
    juce::FileOutputStream midiOut (midiFile.getFile());

    if (! midiOut.openedOk() || ! c.midiFile().writeTo (midiOut, 0) || ! midiOut.getStatus().wasOk())
        return PlayOutcome::notPlayed ("cannot write " + midiFile.getFile().getFullPathName().toStdString());

    midiOut.flush();

    auto command = scriptArguments;
    command.insert (0, "bash");
    command.addArray ({ midiFile.getFile().getFullPathName(), juce::String (c.blockSize), juce::String (c.totalFrames() / rate),
                        recording.getFile().getFullPathName() });

    juce::ChildProcess script;

    if (! script.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return PlayOutcome::notPlayed ("cannot run " + command.joinIntoString (" ").toStdString());

    const auto said = script.readAllProcessOutput();
    std::cerr << said;
    const auto status = (int) script.getExitCode();

    if (status == skippedStatus)
        return PlayOutcome::skipped (said.fromLastOccurrenceOf ("SKIPPED: ", false, false).trim().toStdString());

    if (status != 0)
        return PlayOutcome::notPlayed ("play_through_muse.sh ended with status " + std::to_string (status));

    auto recorded = readFloatStereoWav (recording.getFile(), rate);

    if (! recorded)
        return PlayOutcome::notPlayed ("the recording is no 32-bit float stereo WAV file at the case's rate");

    EXPECT_EQ (recorded->getNumSamples(), c.totalFrames()) << "frames recorded";
    int start = 0;

    for (const auto& block : c.blocks())
    {
        if (start + block.numFrames > recorded->getNumSamples())
            break;

        const juce::AudioBuffer<float> audio (recorded->getArrayOfWritePointers(), 2, start, block.numFrames);

        if (! played.add (audio))
            break;

        start += block.numFrames;
    }

    return PlayOutcome::played();
}
} // namespace

int main (int argc, char** argv)
{
    constexpr int firstCaseArgument = 5;
    const auto* usage = "usage: quintarelo_muse_player PLAY_SCRIPT SESSION_WRITER LV2_FOLDER URI OUTPUT CASE...";

    if (argc <= firstCaseArgument)
    {
        std::cerr << usage << "\n";
        return 2;
    }

    for (int i = 1; i < firstCaseArgument; ++i)
        scriptArguments.add (argv[i]);

    return playCases (argc, argv, firstCaseArgument, usage, playThroughMuse);
}
