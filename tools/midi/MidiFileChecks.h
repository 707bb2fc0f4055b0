#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quintarelo::render
{
// Where one track's events lie in the file's bytes.
struct TrackChunk
{
    size_t offset = 0;
    int size = 0;
};

// A Standard MIDI File's header and chunks, with the events left unread.
struct MidiFileLayout
{
    juce::String fault; // why the bytes are not a file the renderer plays; empty when they are
    short timeFormat = 0;
    std::vector<TrackChunk> tracks; // as many as the header counts, in file order
    juce::StringArray warnings;     // what was passed over, one line each
};

// Reads the header and the chunk framing as the format says: a longer header's extra bytes and
// chunks of unknown types are skipped, and a format 0 header over several tracks is read as
// format 1. Bytes after the last track the header counts are ignored, with a warning.
MidiFileLayout readMidiFileLayout (const juce::MemoryBlock& bytes);
} // namespace quintarelo::render
