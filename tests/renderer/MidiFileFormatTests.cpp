// Small files made for one rule of the Standard MIDI File format each (MidiFileCases.cpp): the
// chunks it skips, the headers it reads, what it ignores after the last track, and what no track
// may hold. Each is read in-process and compared with JUCE's reading where JUCE reads it or its
// plain form; a few are given to the real program.

#include "JuceMidiReading.h"
#include "MidiFileCases.h"
#include "MidiSchedule.h"
#include "RenderFailure.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace quintarelo::test
{
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// MidiFileCase; in the unnamed namespace below it would not be found, and a failure would not show
// the case by its name.
void PrintTo (const MidiFileCase& c, std::ostream* os) { *os << c.name; }
} // namespace quintarelo::test

namespace
{

std::vector<PlayedEvent> playedEvents (const MidiSchedule& schedule)
{
    std::vector<PlayedEvent> events;

    for (const auto& event : schedule.readAll())
    {
        const auto* data = event.message.getRawData();
        events.push_back ({ event.frame, Bytes (data, data + event.message.getRawDataSize()) });
    }

    return events;
}

std::vector<MidiFileCase> casesRunByTheProgram()
{
    auto cases = midiFileCases();
    // remove_if only moves the kept cases to the front, in their order; erase then drops what is
    // left behind them.
    cases.erase (std::remove_if (cases.begin(), cases.end(), [] (const auto& c) { return ! c.runByTheProgram; }), cases.end());
    return cases;
}

class MidiFileFormat : public ::testing::TestWithParam<MidiFileCase>
{
};

class MidiFileFormatInTheProgram : public ::testing::TestWithParam<MidiFileCase>
{
};

TEST_P (MidiFileFormat, IsPlayedOrRefusedAsTheFormatSays)
{
    const auto& c = GetParam();

    try
    {
        // A refused file throws here. A case that should be refused but plays fails on the next
        // line, and one that should play but throws fails in the handler, where the message cannot
        // equal the bare "crafted.mid: ".
        const MidiSchedule schedule (c.bytes, "crafted.mid", midiFileCaseRate);
        EXPECT_EQ (c.refusal, "") << "it plays";
        EXPECT_EQ (playedEvents (schedule), c.events);

        std::vector<std::string> warnings;

        for (const auto& warning : schedule.getWarnings())
            warnings.push_back (warning.toStdString());

        EXPECT_EQ (warnings, c.warnings);

        // ASSERT leaves the test before the empty optional would be dereferenced, so a case that
        // plays must set asJuceReadsIt.
        ASSERT_TRUE (c.asJuceReadsIt.has_value());
        EXPECT_TRUE (playsAsJuceReads (schedule, *c.asJuceReadsIt, midiFileCaseRate));
    }
    catch (const RenderFailure& failure)
    {
        EXPECT_EQ (failure.what(), "crafted.mid: " + c.refusal);
        EXPECT_EQ (failure.exitStatus, 1);
    }
}

TEST_P (MidiFileFormatInTheProgram, PlaysTheFileOrRefusesItWithOneLineAndNoFile)
{
    const auto& c = GetParam();
    ScratchFolder folder;
    const auto input = writeFile (folder.get ("in.mid"), c.bytes);

    // The rate is midiFileCaseRate written out, and the tail is the 0.0 given to framesToRender
    // below; change either in both places, or the lengths compared differ.
    const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", "8000", "--tail", "0", pathOf (input), folder.path ("out.wav") });

    EXPECT_EQ (run.signal, 0);

    if (c.refusal.empty())
    {
        EXPECT_EQ (run.exitStatus, 0) << run.err;
        const MidiSchedule schedule (c.bytes, "crafted.mid", midiFileCaseRate);
        EXPECT_EQ (readWav (folder.get ("out.wav")).audio.getNumSamples(), schedule.framesToRender (0.0));

        // All of stderr is compared, so the warnings must come in the case's order and nothing
        // else may be printed.
        std::string warnings;

        for (const auto& warning : c.warnings)
            warnings += "quintarelo-render: warning: " + pathOf (input) + ": " + warning + "\n";

        EXPECT_EQ (run.err, warnings);
    }
    else
    {
        EXPECT_EQ (run.exitStatus, 1);
        EXPECT_EQ (run.err, "quintarelo-render: " + pathOf (input) + ": " + c.refusal + "\n");
        // The input alone remains: neither out.wav nor a partly written file under another name.
        EXPECT_EQ (namesIn (folder.getFolder()), std::vector<std::string> { "in.mid" });
    }
}

// GoogleTest takes only letters, digits and underscores in these names, and no duplicates within a
// suite.
const auto caseName = [] (const auto& test) { return test.param.name; };

INSTANTIATE_TEST_SUITE_P (Crafted, MidiFileFormat, ::testing::ValuesIn (midiFileCases()), caseName);
INSTANTIATE_TEST_SUITE_P (Crafted, MidiFileFormatInTheProgram, ::testing::ValuesIn (casesRunByTheProgram()), caseName);
} // namespace
