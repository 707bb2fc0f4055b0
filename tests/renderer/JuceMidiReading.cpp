#include "JuceMidiReading.h"

#include "ExactTiming.h"

#include <optional>
#include <set>

namespace quintarelo::test
{
namespace
{
using render::ScheduledEvent;

// JUCE's reading of the whole file at once: every track read, all merged by frame in
// track order. The renderer reads one event at a time as it plays, and must agree.
struct WholeFileReading
{
    std::vector<ScheduledEvent> events;
    juce::int64 lastEventFrame = 0;

    // Frames where a track has a note-on, a note-off and some other event on one tick.
    // JUCE sorts a track's note-offs before its note-ons with a comparison that cannot order
    // such a tick, and what it makes of one depends on where it lies in the track.
    std::set<juce::int64> framesInAnyOrder;

    // Events that JUCE's seconds put elsewhere than its rounding explains.
    std::vector<std::string> juceMisplaced;
};

// The file's tempo changes, as JUCE's reader reads them, for the exact frames.
std::vector<TempoChangeAt> tempoChangesOf (const juce::MidiFile& midi)
{
    std::vector<TempoChangeAt> changes;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* event : *midi.getTrack (t))
        {
            if (! event->message.isTempoMetaEvent())
                continue;

            const auto* tempo = event->message.getMetaEventData();
            changes.push_back ({ (juce::int64) event->message.getTimeStamp(), tempo[0] << 16 | tempo[1] << 8 | tempo[2], t });
        }
    }

    return changes;
}

// JUCE's seconds, in doubles, put a time exactly half-way between two frames a frame early as
// often as not. Its time code takes -29 for 29 frames a second, not 30 drop-frame.
bool framesDifferOnlyAsJuceRounds (juce::int64 byJuce, ExactFrames::Frame exact, short timeFormat)
{
    return byJuce == exact.frame || (exact.halfWay && byJuce == exact.frame - 1) || timeFormat >> 8 == -29;
}

// None when a meta event is cut off before its type: JUCE then reads whether it is a
// tempo change from memory outside the message. The events are put at their exact frames, where
// JUCE's own seconds put them but for its rounding.
std::optional<WholeFileReading> readWholeByJuce (juce::MidiFile midi, int sampleRate)
{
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

    const ExactFrames exact (midi.getTimeFormat() & 0xffff, tempoChangesOf (midi), sampleRate);
    auto inSeconds = midi;
    inSeconds.convertTimestampTicksToSeconds();

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (int e = 0; e < midi.getTrack (t)->getNumEvents(); ++e)
        {
            const auto& message = midi.getTrack (t)->getEventPointer (e)->message;
            const auto frame = exact.at ((juce::int64) message.getTimeStamp());
            const auto seconds = inSeconds.getTrack (t)->getEventPointer (e)->message.getTimeStamp();

            if (const auto byJuce = (juce::int64) std::llround (seconds * sampleRate);
                ! framesDifferOnlyAsJuceRounds (byJuce, frame, midi.getTimeFormat()))
                reading.juceMisplaced.push_back ("track " + std::to_string (t + 1) + " event " + std::to_string (e) + " at frame "
                                                 + std::to_string (byJuce) + ", not " + std::to_string (frame.frame));

            reading.lastEventFrame = std::max (reading.lastEventFrame, frame.frame);

            if (openEvents.count ({ t, e }) != 0)
                reading.framesInAnyOrder.insert (frame.frame);

            if (! message.isMetaEvent())
                reading.events.push_back ({ message, frame.frame });
        }
    }

    std::stable_sort (reading.events.begin(), reading.events.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; });
    return reading;
}

std::string rawBytesOf (const juce::MidiMessage& m) { return std::string ((const char*) m.getRawData(), (size_t) m.getRawDataSize()); }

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

            got.push_back (rawBytesOf (actual[next].message));
            wanted.push_back (rawBytesOf (expected.events[next].message));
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
} // namespace

::testing::AssertionResult playsAsJuceReads (const render::MidiSchedule& schedule, const juce::MemoryBlock& file, int sampleRate)
{
    juce::MemoryInputStream stream (file, false);
    juce::MidiFile midi;

    if (! midi.readFrom (stream, false))
        return ::testing::AssertionFailure() << "JUCE's reader refuses the file";

    const auto expected = readWholeByJuce (std::move (midi), sampleRate);

    if (! expected)
        return ::testing::AssertionSuccess() << "JUCE's reading cannot be compared";

    if (! expected->juceMisplaced.empty())
        return ::testing::AssertionFailure() << "JUCE's seconds put " << expected->juceMisplaced.front() << " (and "
                                             << expected->juceMisplaced.size() - 1 << " more)";

    if (auto same = sameEvents (schedule.readAll(), *expected); ! same)
        return same;

    if (schedule.lastEventFrame != expected->lastEventFrame)
        return ::testing::AssertionFailure() << "the last event is at frame " << schedule.lastEventFrame << " instead of " << expected->lastEventFrame;

    return ::testing::AssertionSuccess();
}
} // namespace quintarelo::test
