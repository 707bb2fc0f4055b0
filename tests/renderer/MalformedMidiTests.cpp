// MIDI files cut short or scrambled: the renderer either plays them or refuses them with one
// line, and never crashes or leaves a file behind. The scrambled files keep a sound chunk frame
// around mangled events, so that most of them reach JUCE's reader rather than the header checks.

#include "MidiSchedule.h"
#include "RawMidi.h"
#include "RenderFailure.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <set>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
// A tempo map, and a drum track with the kinds of event a file carries: running status, SysEx,
// note-offs written as velocity 0, controllers, pitch bend, a program change. (No F7 escape:
// JUCE's reader takes its bytes for delta times and running-status events.)
std::vector<Bytes> seedTracks()
{
    return {
        { 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
          0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,
          0x00, 0xff, 0x03, 0x05, 'D', 'r', 'u', 'm', 's',
          0x83, 0x60, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40,
          0x00, 0xff, 0x2f, 0x00 },
        { 0x00, 0xc9, 0x00,
          0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7,
          0x00, 0x99, 0x24, 0x64,
          0x00, 0x26, 0x50,
          0x81, 0x70, 0x89, 0x24, 0x00,
          0x00, 0xb9, 0x07, 0x64,
          0x60, 0xe9, 0x00, 0x40,
          0x00, 0x99, 0x2a, 0x00,
          0x83, 0x60, 0x99, 0x31, 0x7f,
          0x00, 0xff, 0x2f, 0x00 },
    };
}

constexpr double renderRate = 8000.0;

struct Outcome
{
    bool refused = false;
    std::string message;
    juce::int64 lastEventFrame = 0;
};

// The framework's reading of the whole file at once: every track read and timed, all merged by
// frame in track order. The renderer reads one event at a time as it plays, and must agree.
struct WholeFileReading
{
    std::vector<ScheduledEvent> events;
    juce::int64 lastEventFrame = 0;

    // Frames where a track has a note-on, a note-off and some other event on one tick. The
    // framework sorts a track's note-offs before its note-ons with a comparison that cannot order
    // such a tick, and what it makes of one depends on where it lies in the track.
    std::set<juce::int64> framesInAnyOrder;
};

// None when a meta event is cut off before its type: the framework then reads whether it is a
// tempo change from memory outside the message.
std::optional<WholeFileReading> readWholeByTheFramework (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    EXPECT_TRUE (midi.readFrom (stream, false));

    WholeFileReading reading;
    std::set<std::pair<int, int>> openEvents; // track, index in the track

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto& track = *midi.getTrack (t);

        for (int first = 0, next = 0; first < track.getNumEvents(); first = next)
        {
            bool ons = false, offs = false, others = false;

            for (next = first; next < track.getNumEvents() && track.getEventTime (next) == track.getEventTime (first); ++next)
            {
                const auto& m = track.getEventPointer (next)->message;
                (m.isNoteOn() ? ons : m.isNoteOff() ? offs
                                                    : others) = true;

                if (m.isMetaEvent() && m.getRawDataSize() < 2)
                    return std::nullopt;
            }

            for (int e = first; ons && offs && others && e < next; ++e)
                openEvents.insert ({ t, e });
        }
    }

    midi.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (int e = 0; e < midi.getTrack (t)->getNumEvents(); ++e)
        {
            const auto& message = midi.getTrack (t)->getEventPointer (e)->message;
            const auto frame = (juce::int64) std::llround (message.getTimeStamp() * renderRate);
            reading.lastEventFrame = std::max (reading.lastEventFrame, frame);

            if (openEvents.count ({ t, e }) != 0)
                reading.framesInAnyOrder.insert (frame);

            if (! message.isMetaEvent())
                reading.events.push_back ({ message, frame });
        }
    }

    std::stable_sort (reading.events.begin(), reading.events.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    return reading;
}

std::string bytesOf (const juce::MidiMessage& m) { return std::string ((const char*) m.getRawData(), (size_t) m.getRawDataSize()); }

// The same events at the same frames, in the same order but at the frames left open.
::testing::AssertionResult sameEvents (const std::vector<ScheduledEvent>& actual, const WholeFileReading& expected)
{
    if (actual.size() != expected.events.size())
        return ::testing::AssertionFailure() << actual.size() << " events instead of " << expected.events.size();

    for (size_t first = 0, next = 0; first < actual.size(); first = next)
    {
        const auto frame = expected.events[first].frame;
        std::vector<std::string> got, wanted;

        for (next = first; next < actual.size() && expected.events[next].frame == frame; ++next)
        {
            if (actual[next].frame != frame)
                return ::testing::AssertionFailure() << "event " << next << " is at frame " << actual[next].frame << " instead of " << frame;

            got.push_back (bytesOf (actual[next].message));
            wanted.push_back (bytesOf (expected.events[next].message));
        }

        if (expected.framesInAnyOrder.count (frame) != 0)
        {
            std::sort (got.begin(), got.end());
            std::sort (wanted.begin(), wanted.end());
        }

        if (got != wanted)
            return ::testing::AssertionFailure() << "the events at frame " << frame << " differ";
    }

    return ::testing::AssertionSuccess();
}

// What the renderer's own MIDI loading makes of the file, in-process.
Outcome load (const juce::File& file)
{
    try
    {
        const MidiSchedule schedule (file, renderRate);
        const auto events = schedule.readAll();
        if (const auto expected = readWholeByTheFramework (file))
        {
            EXPECT_TRUE (sameEvents (events, *expected));
            EXPECT_EQ (schedule.lastEventFrame, expected->lastEventFrame);
        }
        EXPECT_TRUE (std::is_sorted (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; }));

        for (const auto& event : events)
            EXPECT_TRUE (event.frame >= 0 && event.frame <= schedule.lastEventFrame);

        EXPECT_LE (schedule.lastEventFrame, (juce::int64) (24 * 3600 * renderRate));
        return { false, {}, schedule.lastEventFrame };
    }
    catch (const RenderFailure& failure)
    {
        EXPECT_EQ (failure.exitStatus, 1);
        return { true, failure.what(), 0 };
    }
}

void expectRefusedWithoutAFile (const ScratchFolder& folder, const juce::File& input, const std::string& message)
{
    const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, pathOf (input), folder.path ("out.wav") });

    EXPECT_EQ (run.signal, 0);
    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.err, "quintarelo-render: " + message + "\n");
    EXPECT_EQ (namesIn (folder.getFolder()), std::vector<std::string> { input.getFileName().toStdString() });
}

// One random change to a track: bytes overwritten, inserted or removed, with a bias towards
// status bytes and the largest values, where the reader has decisions to make.
void mutate (Bytes& track, juce::Random& random)
{
    const auto anyByte = [&random] {
        static const juce::uint8 interesting[] = { 0x00, 0x7f, 0x80, 0x90, 0x99, 0xf0, 0xf7, 0xff, 0x51, 0x2f };
        return random.nextBool() ? interesting[random.nextInt ((int) std::size (interesting))] : (juce::uint8) random.nextInt (256);
    };

    const int at = track.empty() ? 0 : random.nextInt ((int) track.size());

    switch (random.nextInt (3))
    {
        case 0:
            if (! track.empty())
                track[(size_t) at] = anyByte();
            break;
        case 1: track.insert (track.begin() + at, anyByte()); break;
        default: track.erase (track.begin() + at, track.begin() + std::min<int> ((int) track.size(), at + 1 + random.nextInt (4))); break;
    }
}
} // namespace

TEST (MalformedMidi, TheSeedFilePlays)
{
    ScratchFolder folder;
    const auto outcome = load (writeFile (folder.get ("seed.mid"), rawMidiFile (1, 480, seedTracks())));

    EXPECT_FALSE (outcome.refused) << outcome.message;
    EXPECT_EQ (outcome.lastEventFrame, 9600); // 480 ticks at 120 bpm, then 336 at 60 bpm: 1.2 s
}

TEST (MalformedMidi, EveryTruncationIsRefusedWithOneLineAndNoFile)
{
    const auto whole = rawMidiFile (1, 480, seedTracks());

    for (size_t size = 0; size < whole.getSize(); ++size)
    {
        SCOPED_TRACE ("first " + std::to_string (size) + " bytes");
        ScratchFolder folder;
        const auto input = writeFile (folder.get ("cut.mid"), juce::MemoryBlock (whole.getData(), size));
        const auto outcome = load (input);

        ASSERT_TRUE (outcome.refused);
        expectRefusedWithoutAFile (folder, input, outcome.message);
    }
}

TEST (MalformedMidi, ScrambledFilesArePlayedOrRefusedAsTheRendererLoadsThem)
{
    constexpr int numFiles = 10000;
    constexpr int numRunsOfEachOutcome = 20;
    juce::Random random (20261221);
    ScratchFolder folder;
    int numRefused = 0, numPlayed = 0, numRefusedRuns = 0, numPlayedRuns = 0;

    for (int i = 0; i < numFiles; ++i)
    {
        SCOPED_TRACE ("scrambled file " + std::to_string (i));
        auto tracks = seedTracks();

        for (int m = 1 + random.nextInt (8); --m >= 0;)
            mutate (tracks[(size_t) random.nextInt ((int) tracks.size())], random);

        // A few keep a damaged header too, so the header checks see random values.
        auto bytes = rawMidiFile (1, 480, tracks);

        if (random.nextInt (10) == 0)
            static_cast<juce::uint8*> (bytes.getData())[8 + random.nextInt (6)] = (juce::uint8) random.nextInt (256);

        const auto input = writeFile (folder.get ("scrambled.mid"), bytes);
        const auto outcome = load (input);
        (outcome.refused ? numRefused : numPlayed)++;

        // The real program agrees with its in-process loading on a sample of both outcomes.
        if (outcome.refused && numRefusedRuns < numRunsOfEachOutcome)
        {
            ++numRefusedRuns;
            expectRefusedWithoutAFile (folder, input, outcome.message);
        }
        else if (! outcome.refused && numPlayedRuns < numRunsOfEachOutcome && outcome.lastEventFrame <= 10 * (juce::int64) renderRate)
        {
            ++numPlayedRuns;
            const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", "8000", "--tail", "0",
                                            pathOf (input), folder.path ("out.wav") });
            EXPECT_EQ (run.exitStatus, 0) << run.err;

            // One frame more when the last event is played rather than a meta event.
            const auto numFrames = readWav (folder.get ("out.wav")).audio.getNumSamples();
            EXPECT_TRUE (numFrames == outcome.lastEventFrame || numFrames == outcome.lastEventFrame + 1) << numFrames;
            folder.get ("out.wav").deleteFile();
        }

        if (HasFailure())
            break;
    }

    std::cout << numPlayed << " scrambled files played, " << numRefused << " refused" << std::endl;
    EXPECT_EQ (numRefusedRuns, numRunsOfEachOutcome);
    EXPECT_EQ (numPlayedRuns, numRunsOfEachOutcome);
}
