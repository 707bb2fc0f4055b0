// The MIDI side of the renderer in-process: a file's tracks merged into frames, and every event
// handed to the plug-in in the block it falls in at its offset there, which Quintarelo's output
// cannot show because it starts every note at its block's first frame.

#include "MidiSchedule.h"
#include "Render.h"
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

    void play (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
    {
        auto& call = calls.emplace_back (Call { buffer.getNumSamples(), {} });

        for (const auto event : midi)
            call.events.emplace_back (event.samplePosition, event.getMessage());

        buffer.setSample (0, 0, (float) calls.size());
    }
};
} // namespace

TEST (MidiSchedule, MergesTracksInTimeOrderAtTheFramesOfTheTempoMap)
{
    ScratchFolder folder;
    const MidiSchedule schedule (writeTwoTracks (folder.get ("two.mid")), 48000.0);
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

TEST (RenderBlocks, HandsEveryEventToTheBlockItFallsInAtItsOffset)
{
    std::vector<ScheduledEvent> schedule;

    for (const juce::int64 frame : { 0, 99, 100, 101, 250, 250, 399, 401 })
        schedule.push_back ({ juce::MidiMessage::noteOn (1, 36 + (int) (frame % 12), (juce::uint8) 100), frame });

    size_t read = 0;
    const auto nextEvent = [&] (ScheduledEvent& event) { return read < schedule.size() && (event = schedule[read++], true); };

    RecordingInstrument recorder;
    std::vector<int> consumedFrames;
    int consumedChannels = 0;

    const auto play = [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) { recorder.play (block, midi); };

    renderBlocks (play, 2, nextEvent, 100, 402, [&] (const juce::AudioBuffer<float>& block) {
        consumedFrames.push_back (block.getNumSamples());
        consumedChannels = block.getNumChannels();
        EXPECT_EQ (block.getSample (0, 0), (float) consumedFrames.size()) << "the block the plug-in just played";
    });

    EXPECT_EQ (consumedFrames, (std::vector<int> { 100, 100, 100, 100, 2 }));
    EXPECT_EQ (consumedChannels, 2);
    ASSERT_EQ (recorder.calls.size(), 5u);

    const std::vector<std::vector<int>> expectedOffsets { { 0, 99 }, { 0, 1 }, { 50, 50 }, { 99 }, { 1 } };

    size_t next = 0;

    for (size_t b = 0; b < recorder.calls.size(); ++b)
    {
        std::vector<int> offsets;

        for (const auto& [offset, message] : recorder.calls[b].events)
        {
            offsets.push_back (offset);
            EXPECT_EQ (message.getNoteNumber(), schedule[next++].message.getNoteNumber()) << "in order";
        }

        EXPECT_EQ (offsets, expectedOffsets[b]) << "block " << b;
    }
}
