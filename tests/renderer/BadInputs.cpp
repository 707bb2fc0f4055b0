/*
 * Runs the renderer on one refused command line at a time and checks its exit status, its stderr
 * and the folder it was given. A row's prepare function gets a fresh scratch folder, writes its
 * files there and returns the arguments; the builders here make such functions, with a case's
 * options set before a valid input and a new out.wav. The names in the folder are taken after
 * prepare and before the run, so that the case's own files are not held against the renderer.
 */
#include "BadInputs.h"

#include <cstring>
#include <unistd.h>

namespace quintarelo::test
{
void PrintTo (const BadInput& c, std::ostream* os) { *os << c.name; }

juce::MemoryBlock oneNoteMidi (int numTracks)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);

    for (int i = 0; i < numTracks; ++i)
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100));
        track.addEvent (juce::MidiMessage::noteOff (10, 36).withTimeStamp (480));
        midi.addTrack (track);
    }

    juce::MemoryOutputStream stream;
    // Format 0 holds a single track, so a file of more has to be format 1.
    midi.writeTo (stream, numTracks == 1 ? 0 : 1);
    return stream.getMemoryBlock();
}

juce::MemoryBlock textBytes (const char* text) { return { text, std::strlen (text) }; }

std::string validInput (const ScratchFolder& folder)
{
    return pathOf (writeFile (folder.get ("in.mid"), oneNoteMidi (1)));
}

std::function<Arguments (const ScratchFolder&)> withOptions (Arguments options)
{
    return [options] (const ScratchFolder& folder) {
        auto arguments = options;
        arguments.push_back (validInput (folder));
        arguments.push_back (folder.path ("out.wav"));
        return arguments;
    };
}

std::function<Arguments (const ScratchFolder&)> withPlugin (std::function<juce::File (const ScratchFolder&)> makeBundle)
{
    return [makeBundle] (const ScratchFolder& folder) {
        return withOptions ({ "--plugin", pathOf (makeBundle (folder)) }) (folder);
    };
}

std::string throughALinkThenUp (const ScratchFolder& folder, const std::string& name)
{
    folder.get ("sub/deep").createDirectory();
    EXPECT_EQ (::symlink ("sub/deep", folder.path ("sl").c_str()), 0);
    // Joined as plain text, so that the ".." is still in the path the renderer gets.
    return pathOf (folder.getFolder()) + "/sl/../" + name;
}

TEST_P (BadInputs, GetOneLineOnStderrAndANonZeroExitAndLeaveNoFile)
{
    const auto& badInput = GetParam();

    if (! badInput.meaningfulForRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";

    ScratchFolder folder;
    const auto arguments = badInput.prepare (folder);

    if (arguments.empty())
        GTEST_SKIP() << "this machine cannot make what the case needs";

    const auto before = namesIn (folder.getFolder());
    const auto keptBytes = folder.get ("out.wav").existsAsFile() ? folder.get ("out.wav").loadFileAsString() : juce::String();

    const auto run = runRenderer (arguments);

    EXPECT_EQ (run.exitStatus, badInput.exitStatus);
    EXPECT_EQ (run.signal, 0);
    EXPECT_EQ (run.out, "");
    EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ (run.err.rfind ("quintarelo-render: ", 0), 0u) << run.err;
    EXPECT_NE (run.err.find (badInput.message), std::string::npos) << run.err;

    EXPECT_EQ (namesIn (folder.getFolder()), before);

    // Only a case that put a non-empty out.wav in place, such as OutputExists with its "keep", has
    // bytes to compare.
    if (keptBytes.isNotEmpty())
    {
        EXPECT_EQ (folder.get ("out.wav").loadFileAsString(), keptBytes);
    }
}
} // namespace quintarelo::test
