#pragma once

#include "DrumEngineModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::test::groove
{
// A short groove that hosts play from a MIDI file or a sequence of their own: all twelve drums,
// soft and loud, stacked, on several channels, and across block boundaries, at 120 beats a minute.
struct Hit
{
    int tick, channel, note, velocity;
};

constexpr int ticksPerBeat = 960; // at 120 bpm, 1920 ticks a second
constexpr int noteLength = 240;   // ticks from each note-on to its note-off

const std::vector<Hit>& hits();

juce::int64 frameOf (int tick, int sampleRate);

// How long hosts play on after the last note-off.
constexpr int tailSeconds = 2;

// The frames a host plays the groove for: to the last note-off, then the tail.
juce::int64 framesToPlay (int sampleRate);

// The frames the renderer plays it for without --tail: on until the kit has fallen silent, and
// at least to the frame after the last note-off's.
juce::int64 framesUntilSilent (int sampleRate);

// Every note-on at its frame.
std::vector<FrameNote> noteOns (int sampleRate);

// A format 0 file of the groove, with its tempo.
juce::MidiFile toMidiFile();

// Writes that file in place of what the file held, saying on stderr where it cannot.
bool writeMidiFile (const juce::File& file);
} // namespace quintarelo::test::groove
