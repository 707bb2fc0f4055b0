#pragma once

#include "GeneralMidiDrums.h"
#include "MidiSchedule.h"

#include <string>
#include <vector>

namespace quintarelo::render
{
// A note-on that sounds, as Quintarelo plays it in a render whose blocks end at events: at the
// event's own frame, on the slot of its note (after --map), at the level of its velocity.
struct NoteOnset
{
    juce::int64 frame = 0;
    int key = 0;       // as the file has it, before --map
    int channel = 0;   // 1 to 16
    int velocity = 0;  // 1 to 127
    int slot = 0;      // the kit's slot the note plays
    float gain = 0.0f; // the voice's level, (velocity × 1/127)² in 32-bit floats as the plug-in has it

    // Its time in a render at the rate.
    double secondsAt (int sampleRate) const noexcept { return (double) frame / (double) sampleRate; }
};

// Every note-on of the schedule that starts a voice, in the order they are played: the note-ons
// with a velocity that the map keeps.
std::vector<NoteOnset> noteOnsets (const MidiSchedule& schedule, NoteMap noteMap);

// The manifest's name of the slot's drum.
const char* drumOf (int slot);

// The longest drum name, for a table of names of one width.
size_t longestDrumName();

// The fields of an onset, in the order the table gives them.
extern const char* const onsetFields[8];

// The onsets as tab-separated values, a line each after a header line of the field names: each
// onset's frame, its time in seconds at the sample rate, its key, channel, velocity, slot, drum
// and gain. The numbers are written as the shortest decimals that read back as the same values.
std::string onsetsTable (const std::vector<NoteOnset>& onsets, int sampleRate);
} // namespace quintarelo::render
