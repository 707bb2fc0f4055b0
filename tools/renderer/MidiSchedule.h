#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::render
{
struct ScheduledEvent
{
    juce::MidiMessage message;
    juce::int64 frame = 0;   // from the start of the render, at the render's sample rate
};

// Every MIDI event of a file, all tracks merged and ordered by time, tempo changes applied.
// Meta events (tempo, text, end of track) are not played but still count for the length.
struct MidiSchedule
{
    std::vector<ScheduledEvent> events;
    juce::int64 lastEventFrame = 0;
};

// Throws a RenderFailure, naming the file and the fault, for anything that is not a readable
// Standard MIDI File of format 0 or 1.
MidiSchedule loadMidiSchedule (const juce::File& file, double sampleRate);
} // namespace quintarelo::render
