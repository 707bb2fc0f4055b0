// Every event at the frame nearest its time, worked out exactly (ExactTiming.h): crafted files
// whose notes fall exactly half-way between two frames after tempo changes, at odd ticks and
// several on one tick, at five rates, and in SMPTE time code at each of its frame rates. Each is
// read in-process and played through the program into the recording instrument; and a file's
// events may run for exactly 24 hours, not a unit of time more.

#include "EventRecording.h"
#include "ExactTiming.h"
#include "MidiSchedule.h"
#include "RenderFailure.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace quintarelo::test
{
void PrintTo (const TimingCase& c, std::ostream* os) { *os << c.name; }
} // namespace quintarelo::test

namespace
{
// The frames played against the exact ones: the first onset that differs, and how many do.
::testing::AssertionResult sameFrames (const std::vector<juce::int64>& played, const TimingCase& c)
{
    const auto exact = c.frames();
    const auto onsets = c.onsets();

    if (played.size() != onsets.size())
        return ::testing::AssertionFailure() << played.size() << " notes played of " << onsets.size();

    std::optional<size_t> first;
    int numWrong = 0;

    for (size_t i = 0; i < onsets.size(); ++i)
    {
        if (played[i] != exact.at (onsets[i]).frame)
        {
            first = first.value_or (i);
            ++numWrong;
        }
    }

    if (! first)
        return ::testing::AssertionSuccess();

    const auto frame = exact.at (onsets[*first]);
    return ::testing::AssertionFailure() << numWrong << " notes on other frames, the first at tick " << onsets[*first] << " on frame "
                                         << played[*first] << ", not " << frame.frame << (frame.halfWay ? " (half-way)" : "");
}

class EventTiming : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P (EventTiming, PutsEveryNoteOnTheFrameNearestItsTimeAndTiesOnTheLater)
{
    const auto& c = GetParam();
    const MidiSchedule schedule (c.file(), c.name, c.sampleRate);
    std::vector<juce::int64> played;

    for (const auto& event : schedule.readAll())
        played.push_back (event.frame);

    EXPECT_TRUE (sameFrames (played, c));
    EXPECT_EQ (schedule.lastEventFrame, c.frames().at (c.lastTick).frame);

    const auto onsets = c.onsets();
    const auto numTies = std::count_if (onsets.begin(), onsets.end(), [exact = c.frames()] (auto tick) { return exact.at (tick).halfWay; });
    EXPECT_GE (numTies, 50) << "the case's ties";
}

TEST_P (EventTiming, ReachesAnInstrumentOnItsFrame)
{
    const auto& c = GetParam();
    ScratchFolder folder;
    const auto input = writeFile (folder.get ("timed.mid"), c.file());
    const auto run = runRenderer ({ "--plugin", QUINTARELO_EVENT_RECORDER_BUNDLE, "--rate", std::to_string (c.sampleRate), "--tail", "0", "--bits",
                                    "16", pathOf (input), folder.path ("timed.wav") },
                                  { "QUINTARELO_EVENT_RECORDING=" + folder.path ("recording.txt") });
    ASSERT_EQ (run.exitStatus, 0) << run.err;

    const auto recording = readEventRecording (folder.get ("recording.txt"));
    ASSERT_EQ (recording.size(), 1u);
    ASSERT_EQ (recording.begin()->second.runs.size(), 1u);

    std::vector<juce::int64> played;
    juce::int64 blockStart = 0;

    for (const auto& block : recording.begin()->second.runs.front())
    {
        for (const auto& event : block.events)
            played.push_back (blockStart + event.offset);

        blockStart += block.numSamples;
    }

    EXPECT_TRUE (sameFrames (played, c));
}

INSTANTIATE_TEST_SUITE_P (Crafted, EventTiming, ::testing::ValuesIn (timingCases()), [] (const auto& test) { return test.param.name; });

//==============================================================================
// A file of one note after deltas of at most 2²⁸ - 1 ticks, at the given tick.
juce::MemoryBlock noteAtTick (int division, juce::int64 tick)
{
    Bytes track;

    for (auto left = tick;;)
    {
        const auto delta = std::min<juce::int64> (left, 0x0fffffff);
        const auto bytes = variableLength ((juce::uint32) delta);
        track.insert (track.end(), bytes.begin(), bytes.end());
        left -= delta;

        if (left == 0)
            break;

        track.insert (track.end(), { 0xff, 0x01, 0x00 }); // an empty text event to carry on from
    }

    track.insert (track.end(), { 0x99, 36, 100, 0x00, 0xff, 0x2f, 0x00 });
    return rawMidiFile (0, division, { track });
}

struct DayCase
{
    std::string name;
    int division;
    juce::int64 tick;
};

void PrintTo (const DayCase& c, std::ostream* os) { *os << c.name; }

class TwentyFourHours : public ::testing::TestWithParam<DayCase>
{
};

// The limit is the last event's exact time against 24 hours; the file's length is that event's
// frame, exactly 24 hours of frames for one at 24 hours.
TEST_P (TwentyFourHours, AreTheLongestAFileMayRun)
{
    const auto& c = GetParam();
    const int sampleRate = 44100;
    const ExactFrames exact (c.division, {}, sampleRate);
    ASSERT_FALSE (exact.isPastADay (c.tick));
    ASSERT_TRUE (exact.isPastADay (c.tick + 1));

    for (const auto tick : { c.tick, c.tick + 1 })
    {
        SCOPED_TRACE ("tick " + std::to_string (tick));

        try
        {
            const MidiSchedule schedule (noteAtTick (c.division, tick), "day.mid", sampleRate);
            EXPECT_FALSE (exact.isPastADay (tick));
            EXPECT_EQ (schedule.lastEventFrame, exact.at (tick).frame);
            EXPECT_LE (schedule.lastEventFrame, 24 * 3600 * (juce::int64) sampleRate);
        }
        catch (const RenderFailure& failure)
        {
            EXPECT_TRUE (exact.isPastADay (tick));
            EXPECT_EQ (std::string (failure.what()), "day.mid: its events run for 24.0 hours, longer than the 24 hours quintarelo-render renders");
        }
    }
}

// The last tick that plays for each division: for 480 ticks per quarter note at 120 bpm and for
// 25 frames a second of 40 ticks, exactly 24 hours; for 30 drop-frame, no tick lands on 24 hours.
INSTANTIATE_TEST_SUITE_P (Divisions,
                          TwentyFourHours,
                          ::testing::Values (DayCase { "Ticks480", 480, 86400LL * 960 },
                                             DayCase { "Smpte25", smpteDivision (25, 40), 86400LL * 1000 },
                                             DayCase { "Smpte29DropFrame", smpteDivision (29, 1), 86400LL * 30000 / 1001 }),
                          [] (const auto& test) { return test.param.name; });
} // namespace
