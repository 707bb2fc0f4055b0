#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace quintarelo::render
{
// Which instrument note a MIDI note plays.
enum class NoteMap
{
    asWritten,  // every note as the file has it, on any channel
    generalMidi // channel 10's General MIDI percussion keys on the drums recorded from them
};

// General MIDI puts its percussion on channel 10, one drum a key.
constexpr int generalMidiPercussionChannel = 10;

// The instrument's note for a General MIDI percussion key: each of the kit's drums was recorded
// from one of these keys and plays for it, and a few of their kin play on the nearest drum. None
// for the keys the kit has nothing like.
std::optional<int> instrumentNoteForPercussionKey (int key);

// Counts what the General MIDI map leaves out.
struct DroppedNotes
{
    juce::int64 offPercussionChannel = 0; // note-ons on another channel than 10
    juce::int64 withoutADrum = 0;         // note-ons of channel 10 on keys the kit has nothing for

    juce::int64 total() const noexcept { return offPercussionChannel + withoutADrum; }
};

// Moves a note-on, note-off or polyphonic pressure of channel 10 onto its drum's note, and leaves
// any other message as it is. False for a note message to drop: one on another channel, or on a
// key without a drum; note-ons among them are counted.
bool mapOntoGeneralMidiDrums (juce::MidiMessage& message, DroppedNotes& dropped);
} // namespace quintarelo::render
