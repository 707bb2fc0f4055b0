#pragma once

#include "RawMidi.h"

#include <string>
#include <vector>

namespace quintarelo::test
{
// A file's tempo change, in the track that holds it.
struct TempoChangeAt
{
    juce::int64 tick;
    juce::int64 microsecondsPerQuarterNote;
    int track = 0;
};

// The frames of a file's ticks, worked out here apart from the renderer's schedule: its time as
// whole seconds and a remainder, summed over the tempo changes before the tick from the file's
// start for every tick, and rounded to the nearest frame, the later of two at a tie.
class ExactFrames
{
public:
    // The division as the header holds it; the tempo changes in any order.
    ExactFrames (int division, std::vector<TempoChangeAt> tempoChanges, int sampleRate);

    struct Frame
    {
        juce::int64 frame;
        bool halfWay; // the time lies exactly between two frames
    };

    Frame at (juce::int64 tick) const;

    // Whether the tick's time is past 24 hours, which the renderer refuses.
    bool isPastADay (juce::int64 tick) const;

private:
    struct Time
    {
        juce::int64 seconds, remainder; // remainder < unitsPerSecond
    };

    Time timeOf (juce::int64 tick) const;

    std::vector<TempoChangeAt> changes; // those that set the tempo, by tick and track
    juce::int64 unitsPerSecond = 0, unitsPerTick = 0;
    bool followsTempo = true;
    int sampleRate;
};

// The division of an SMPTE time code: frames a second (24, 25, 29 for 30 drop-frame, or 30) and
// ticks per frame.
int smpteDivision (int framesPerSecond, int ticksPerFrame);

// A crafted file for exact timing: a tempo track and a drum track, with tempo changes at odd ticks
// and several on one tick, some of them in the drum track; its onsets are ticks at which the drum
// track plays a note.
struct TimingCase
{
    std::string name;
    int sampleRate;
    int division;
    std::vector<TempoChangeAt> tempoChanges;
    juce::int64 lastTick; // the drum track's end

    ExactFrames frames() const { return { division, tempoChanges, sampleRate }; }

    // Every tick exactly half-way between two frames, some ticks that are not, and the ticks of
    // the tempo changes, in order.
    std::vector<juce::int64> onsets() const;

    juce::MemoryBlock file() const;
};

std::vector<TimingCase> timingCases();
} // namespace quintarelo::test
