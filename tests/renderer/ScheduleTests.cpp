// The MIDI side of the renderer in-process: a file's tracks merged into frames, and every event
// handed to the plug-in in the block it falls in at its offset there, which Quintarelo's output
// cannot show because it starts every note at its block's first frame.

#include "MidiSchedule.h"
#include "RenderBlocks.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
// Two tracks at 480 ticks per beat, 120 then 60 bpm from tick 960 (1 s).
juce::File writeTwoTracks (const juce::File& file)
{
    juce::MidiMessageSequence tempoTrack, drumTrack;
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (500000));
    tempoTrack.addEvent (juce::MidiMessage::tempoMetaEvent (1000000).withTimeStamp (960));
    tempoTrack.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90).withTimeStamp (1200));
    drumTrack.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100).withTimeStamp (1));
    drumTrack.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100).withTimeStamp (1200));
    drumTrack.addEvent (juce::MidiMessage::controllerEvent (10, 7, 99).withTimeStamp (1440));
    drumTrack.addEvent (juce::MidiMessage::textMetaEvent (1, "late").withTimeStamp (1920));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempoTrack);
    midi.addTrack (drumTrack);
    return writeMidiFile (file, midi, 1);
}

// Records what it is given instead of playing it.
struct RecordingInstrument
{
    struct Call
    {
        int numFrames;
        std::vector<std::pair<int, juce::MidiMessage>> events; // offset, message
    };

    std::vector<Call> calls;

    void play (juce::AudioBuffer<float>& buffer, const BlockEvents& events)
    {
        auto& call = calls.emplace_back (Call { buffer.getNumSamples(), {} });

        for (const auto& event : events)
            call.events.emplace_back (event.offset, event.message);

        if (buffer.getNumSamples() > 0)
            buffer.setSample (0, 0, (float) calls.size());
    }
};
} // namespace

TEST (MidiSchedule, MergesTracksInTimeOrderAtTheFramesOfTheTempoMap)
{
    ScratchFolder folder;
    const MidiSchedule schedule (writeTwoTracks (folder.get ("two.mid")), 48000);
    const auto events = schedule.readAll();

    // Tick 1 is 1/960 s (50 frames); tick 1200 is 1 s + 240 ticks of 1/480 s = 1.5 s; tick 1440 is 2 s.
    // At tick 1200 the first track comes first. Tempo and text events are not played.
    const struct
    {
        juce::int64 frame;
        int note;
    } expected[] = { { 50, 36 }, { 72000, 40 }, { 72000, 38 }, { 96000, -1 } };

    ASSERT_EQ (events.size(), std::size (expected));

    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ (events[i].frame, expected[i].frame) << "event " << i;
        EXPECT_EQ (events[i].message.isNoteOn() ? events[i].message.getNoteNumber() : -1, expected[i].note) << "event " << i;
    }

    // The text event at tick 1920 (1 s + 2 beats of 1 s) ends the file, though it plays nothing.
    EXPECT_EQ (schedule.lastEventFrame, 144000);
}

namespace
{
// Blocks as the player sees them: their frames and each event's offset.
struct BlockCase
{
    std::string name;
    BlockEnds blockEnds;
    std::vector<juce::int64> eventFrames;
    std::vector<int> blockFrames;
    std::vector<std::vector<int>> offsets; // of each block's events
};

void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.name; }

class RenderBlocks : public ::testing::TestWithParam<BlockCase>
{
};

// 402 frames in blocks of at most 100, the played block handed on to be consumed as it is.
TEST_P (RenderBlocks, HandTheEventsOnAtTheirFramesInOrder)
{
    const auto& blockCase = GetParam();
    std::vector<ScheduledEvent> schedule;

    for (const auto frame : blockCase.eventFrames)
        schedule.push_back ({ juce::MidiMessage::noteOn (1, 36 + (int) (schedule.size() % 60), (juce::uint8) 100), frame });

    size_t read = 0;
    const auto nextEvent = [&] (ScheduledEvent& event) { return read < schedule.size() && (event = schedule[read++], true); };

    RecordingInstrument recorder;
    std::vector<int> consumedFrames;
    int consumedChannels = 0;

    const auto play = [&] (juce::AudioBuffer<float>& block, const BlockEvents& events) { recorder.play (block, events); };

    renderBlocks (play, 2, nextEvent, 100, blockCase.blockEnds, RenderLength::fixed (402), [&] (const juce::AudioBuffer<float>& block) {
        consumedFrames.push_back (block.getNumSamples());
        consumedChannels = block.getNumChannels();
        EXPECT_EQ (block.getSample (0, 0), (float) recorder.calls.size()) << "the block the plug-in just played";
    });

    std::vector<int> playedFrames, framesWithAnyConsumed;
    std::vector<std::vector<int>> offsets;
    size_t next = 0;

    for (const auto& call : recorder.calls)
    {
        playedFrames.push_back (call.numFrames);
        auto& blockOffsets = offsets.emplace_back();

        for (const auto& [offset, message] : call.events)
        {
            blockOffsets.push_back (offset);
            EXPECT_EQ (message.getNoteNumber(), schedule[next++].message.getNoteNumber()) << "in order";
        }

        if (call.numFrames > 0)
            framesWithAnyConsumed.push_back (call.numFrames);
    }

    EXPECT_EQ (next, schedule.size());
    EXPECT_EQ (playedFrames, blockCase.blockFrames);
    EXPECT_EQ (offsets, blockCase.offsets);
    EXPECT_EQ (consumedFrames, framesWithAnyConsumed) << "every block with frames consumed, no block without";
    EXPECT_EQ (consumedChannels, 2);
}

std::vector<BlockCase> blockCases()
{
    const std::vector<juce::int64> frames { 0, 99, 100, 101, 250, 250, 399, 401 };

    // A block of more events than one call hands on keeps its last ones; those before them come
    // first, in blocks of no frames at offset 0. A block of exactly that many is one call.
    const auto many = mostEventsPerBlock, half = mostEventsPerBlock / 2;
    std::vector<juce::int64> crowded (2 * many + 5, 120);
    crowded.insert (crowded.begin(), 7);

    auto crowdedFixed = crowded;
    crowdedFixed.push_back (150);
    crowdedFixed.insert (crowdedFixed.end(), half, 210);
    crowdedFixed.insert (crowdedFixed.end(), half, 290);

    const std::vector<int> atTheStart (many, 0);
    auto keptAt20And50 = std::vector<int> (many - 1, 20), at10And90 = std::vector<int> (half, 10);
    keptAt20And50.push_back (50);
    at10And90.insert (at10And90.end(), half, 90);

    return {
        { "FixedBlocks", BlockEnds::fixed, frames, { 100, 100, 100, 100, 2 }, { { 0, 99 }, { 0, 1 }, { 50, 50 }, { 99 }, { 1 } } },
        { "EndingAtEvents", BlockEnds::atEvents, frames, { 99, 1, 1, 100, 49, 100, 49, 2, 1 }, { { 0 }, { 0 }, { 0 }, { 0 }, {}, { 0, 0 }, {}, { 0 }, { 0 } } },
        { "NoEvents", BlockEnds::atEvents, {}, { 100, 100, 100, 100, 2 }, { {}, {}, {}, {}, {} } },
        { "AFrameOfMoreEventsThanACall", BlockEnds::atEvents, crowded, { 7, 100, 13, 0, 0, 100, 100, 82 }, { {}, { 0 }, {}, atTheStart, { 0, 0, 0, 0, 0 }, atTheStart, {}, {} } },
        { "AFixedBlockOfMoreEventsThanACall", BlockEnds::fixed, crowdedFixed, { 100, 0, 0, 100, 100, 100, 2 }, { { 7 }, atTheStart, { 0, 0, 0, 0, 0, 0 }, keptAt20And50, at10And90, {}, {} } },
    };
}

INSTANTIATE_TEST_SUITE_P (Table, RenderBlocks, ::testing::ValuesIn (blockCases()), [] (const auto& test) { return test.param.name; });
} // namespace
