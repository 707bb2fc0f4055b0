#pragma once

#include "RawMidi.h"

#include <optional>
#include <string>
#include <vector>

namespace quintarelo::test
{
// The rate the cases' frames are given at.
constexpr int midiFileCaseRate = 8000;

struct PlayedEvent
{
    juce::int64 frame;
    Bytes bytes;

    bool operator== (const PlayedEvent& other) const { return frame == other.frame && bytes == other.bytes; }
};

// A small file made to show one rule of the format, and what the renderer makes of it: the line
// it refuses it with, after the file's name, or the events it plays and the warnings it gives.
struct MidiFileCase
{
    std::string name;
    juce::MemoryBlock bytes;
    std::string refusal;
    std::vector<PlayedEvent> events;
    std::vector<std::string> warnings;

    // A file that JUCE's reader takes and that plays the same: the file itself, or the file with
    // what JUCE refuses made plain.
    std::optional<juce::MemoryBlock> asJuceReadsIt;

    bool runByTheProgram = false;

    MidiFileCase readByJuceAs (const juce::MemoryBlock& plain) const;
    MidiFileCase warning (const std::string& line) const;
    MidiFileCase alsoRunByTheProgram() const;
};

std::vector<MidiFileCase> midiFileCases();

// A tempo map, and a drum track with the kinds of event a file carries: running status, SysEx,
// note-offs written as velocity 0, controllers, pitch bend, a program change. (No F7 escape:
// JUCE's reader takes its bytes for delta times and running-status events.)
std::vector<Bytes> everyKindOfEventTracks();
} // namespace quintarelo::test
