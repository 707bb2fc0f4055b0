/*
 * Holds one fixed list of hits and derives from it the note frames, the lengths of a render and a
 * MIDI file. Ticks are the common unit: the file stores them as they are, while the frames come
 * from one conversion. The tempo in the file must therefore agree with the 1920 ticks a second
 * used there.
 */
#include "Groove.h"

#include <cmath>
#include <iostream>

namespace quintarelo::test::groove
{
const std::vector<Hit>& hits()
{
    // Note numbers modulo 12 reach all twelve slots, slot 7 only through note 127. The hit at tick
    // 960 is listed twice on purpose of sounding as two voices, so the repeat is not redundant.
    static const std::vector<Hit> groove {
        { 0, 10, 36, 127 },
        { 0, 10, 40, 90 },
        { 240, 10, 42, 60 },
        { 480, 10, 38, 110 },
        { 480, 10, 37, 40 },
        { 720, 10, 44, 70 },
        { 960, 1, 48, 127 },
        { 960, 1, 48, 127 },
        { 1200, 2, 45, 100 },
        { 1440, 16, 41, 100 },
        { 1680, 10, 46, 80 },
        { 1920, 10, 49, 127 },
        { 1921, 10, 51, 64 },
        { 2400, 10, 47, 100 },
        { 2879, 3, 127, 1 },
        { 3000, 10, 60, 100 },
    };

    return groove;
}

// Rounds to the nearest frame: tick 1921 at 44100 is 44122.97 and becomes 44123.
juce::int64 frameOf (int tick, int sampleRate) { return std::llround (tick / 1920.0 * sampleRate); }

namespace
{
int lastNoteOffTick()
{
    // The maximum is taken over all hits, so their order does not matter. Now it is 3000 + 240 =
    // 3240.
    int lastTick = 0;

    for (const auto& hit : hits())
        lastTick = std::max (lastTick, hit.tick + noteLength);

    return lastTick;
}
} // namespace

// At 48000 this is 81000 + 96000 = 177000 frames.
juce::int64 framesToPlay (int sampleRate) { return frameOf (lastNoteOffTick(), sampleRate) + tailSeconds * sampleRate; }

// The 1 added puts the last note-off's own frame inside the render. Without test:: the call would
// find only this namespace's function of the same name.
juce::int64 framesUntilSilent (int sampleRate) { return test::framesUntilSilent (noteOns (sampleRate), frameOf (lastNoteOffTick(), sampleRate) + 1); }

std::vector<FrameNote> noteOns (int sampleRate)
{
    std::vector<FrameNote> notes;

    for (const auto& hit : hits())
        notes.push_back ({ frameOf (hit.tick, sampleRate), juce::MidiMessage::noteOn (hit.channel, hit.note, (juce::uint8) hit.velocity) });

    return notes;
}

juce::MidiFile toMidiFile()
{
    juce::MidiMessageSequence track;
    // 500000 microseconds a beat, with 960 ticks a beat, make the 1920 ticks a second that frameOf
    // divides by.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000).withTimeStamp (0));

    for (const auto& hit : hits())
    {
        track.addEvent (juce::MidiMessage::noteOn (hit.channel, hit.note, (juce::uint8) hit.velocity).withTimeStamp (hit.tick));
        track.addEvent (juce::MidiMessage::noteOff (hit.channel, hit.note).withTimeStamp (hit.tick + noteLength));
    }

    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);
    return midi;
}

bool writeMidiFile (const juce::File& file)
{
    // JUCE's FileOutputStream appends to a file that exists, so the old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);

    const bool written = out.openedOk() && toMidiFile().writeTo (out, 0);
    // Flushed before the status is read, so that a failure to write buffered bytes shows in it.
    out.flush();

    if (! written || out.getStatus().failed())
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    return true;
}
} // namespace quintarelo::test::groove
