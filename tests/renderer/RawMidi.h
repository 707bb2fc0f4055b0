#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quintarelo::test
{
using Bytes = std::vector<juce::uint8>;

// A MIDI variable-length quantity, as delta times and meta lengths are written.
Bytes variableLength (juce::uint32 value);

// A SysEx event as a track holds it: 0xf0, the length of the rest, the payload, 0xf7.
Bytes sysexInTrack (const Bytes& payload);

// A SysEx payload of that many bytes: the ID for non-commercial use, then bytes counting up.
Bytes sysexPayload (size_t size);

// A chunk of any type: its four characters, its length and its bytes.
Bytes chunk (const char* type, const Bytes& payload);

// A file's header chunk; extra bytes make it longer than the format's 6.
Bytes headerChunk (int format, int numTracks, int division, const Bytes& extra = {});

// Pieces of a file, one after the other.
juce::MemoryBlock joined (const std::vector<Bytes>& pieces);

// A Standard MIDI File put together from raw track bytes, for files JUCE's writer would not make.
juce::MemoryBlock rawMidiFile (int format, int division, const std::vector<Bytes>& tracks);
} // namespace quintarelo::test
