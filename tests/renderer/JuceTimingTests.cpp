// The crafted timing files (ExactTiming.h) against JUCE's reader: the renderer plays their events
// in JUCE's order, and JUCE's seconds differ from the exact frames only as doubles round a tie,
// which they do for many of these, and in taking -29 time code for 29 frames a second.

#include "ExactTiming.h"
#include "JuceMidiReading.h"
#include "MidiSchedule.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
// The frames JUCE's seconds give the drum track's notes.
std::vector<juce::int64> juceFrames (const TimingCase& c)
{
    const auto bytes = c.file();
    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile midi;
    EXPECT_TRUE (midi.readFrom (stream, false));
    midi.convertTimestampTicksToSeconds();

    std::vector<juce::int64> frames;

    for (const auto* event : *midi.getTrack (1))
        if (event->message.isNoteOn())
            frames.push_back ((juce::int64) std::llround (event->message.getTimeStamp() * c.sampleRate));

    return frames;
}
} // namespace

TEST (JuceTiming, PlaysTheCraftedFilesInJuceOrderWhereItsDoublesRoundTiesAFrameEarly)
{
    int numTies = 0, numEarly = 0;

    for (const auto& c : timingCases())
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (playsAsJuceReads (MidiSchedule (c.file(), c.name, c.sampleRate), c.file(), c.sampleRate));

        const auto exact = c.frames();
        const auto onsets = c.onsets();
        const auto byJuce = juceFrames (c);
        ASSERT_EQ (byJuce.size(), onsets.size());

        for (size_t i = 0; i < onsets.size(); ++i)
        {
            const auto frame = exact.at (onsets[i]);
            numTies += frame.halfWay ? 1 : 0;
            numEarly += frame.halfWay && byJuce[i] == frame.frame - 1 ? 1 : 0;
        }
    }

    std::cout << "JUCE's seconds put " << numEarly << " of the " << numTies << " ties a frame early" << std::endl;
    EXPECT_GT (numEarly, numTies / 4);
}

// 30 drop-frame runs at 30000/1001 frames a second; JUCE's 29 plays the file 3.3 % slower.
TEST (JuceTiming, TakesThirtyDropFrameForTwentyNineFramesASecond)
{
    const auto cases = timingCases();
    const auto c = *std::find_if (cases.begin(), cases.end(), [] (const auto& t) { return t.division == smpteDivision (29, 80); });
    const auto last = c.onsets().back();
    const auto exactSeconds = (double) c.frames().at (last).frame / c.sampleRate;
    const auto juceSeconds = (double) juceFrames (c).back() / c.sampleRate;

    EXPECT_NEAR (juceSeconds / exactSeconds, 30000.0 / (29.0 * 1001.0), 1.0e-4);
}
