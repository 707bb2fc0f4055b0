#pragma once

#include "FileArgument.h"
#include "MidiFileChecks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace quintarelo::render
{
struct ScheduledEvent
{
    juce::MidiMessage message;
    juce::int64 frame = 0; // from the start of the render, at the render's sample rate
};

// A Standard MIDI File checked whole, whose events are read one at a time when played: all tracks
// merged and ordered by time as JUCE's reader would order them, each at the frame nearest
// its time, worked out exactly from the ticks and the tempo changes (a time half-way between two
// frames takes the later one). Only the file's bytes and its tempo map are held, so a render takes
// the same memory however long the file. Meta events (tempo, text, end of track) are not played
// but still count for the length.
class MidiSchedule
{
public:
    // From its tick on, a quarter note lasts this long; the last of several on one tick holds.
    struct TempoChange
    {
        juce::int64 tick = 0;
        juce::int64 microsecondsPerQuarterNote = 0;
    };

    class Reader;

    // Throws a RenderFailure, one line that starts with the name, for anything that is not a
    // readable Standard MIDI File of format 0 or 1 of at most 16 MB, and for events past 24 hours.
    MidiSchedule (const juce::MemoryBlock& bytes, const juce::String& name, int sampleRate);

    // The same for a file, named by its path.
    MidiSchedule (const juce::File& file, int sampleRate);
    ~MidiSchedule();

    // The events from the first, in order; the schedule must outlive it.
    Reader read() const;

    // Every event at once, for a look at a whole schedule.
    std::vector<ScheduledEvent> readAll() const;

    // The frame of the last event, meta events included, and of the last one played.
    juce::int64 lastEventFrame = 0;
    std::optional<juce::int64> lastPlayedFrame;

    // The frames a render plays: up to the last event and the tail after it, and every event,
    // even one on the very last frame of a render without a tail.
    juce::int64 framesToRender (double tailSeconds) const;

    // What was passed over in a file that still plays, one line each, for the caller to print.
    const juce::StringArray& getWarnings() const { return warnings; }

private:
    juce::MemoryBlock bytes;
    std::vector<TrackChunk> tracks;
    juce::StringArray warnings;
    std::vector<TempoChange> tempoMap; // by tick, in the order the changes of a tick apply
    short timeFormat = 0;
    int sampleRate;
};

// The bytes of a MIDI file or of standard input, read no further than a MIDI file may hold: a
// larger one, which the schedule refuses, or an endless device would exhaust memory. Throws a
// RenderFailure, naming the input, when it cannot be read.
juce::MemoryBlock readMidiInput (const FileArgument& input);

// The same of a descriptor open for reading, which stays open.
juce::MemoryBlock readMidiInput (int descriptor);

class MidiSchedule::Reader
{
public:
    explicit Reader (const MidiSchedule& schedule);
    Reader (Reader&&) noexcept;
    ~Reader();

    // The next event played, false after the last.
    bool next (ScheduledEvent& event);

private:
    class Track;
    std::vector<std::unique_ptr<Track>> tracks;
    std::vector<std::pair<juce::int64, size_t>> heads; // next frame and track, as a heap
};
} // namespace quintarelo::render
