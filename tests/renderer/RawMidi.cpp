/*
 * Builds MIDI data as raw bytes: the variable-length encoder sizes the SysEx events, and finished
 * track bytes are framed as chunks behind a header. Track contents are not checked, so malformed
 * ones go through as given.
 */
#include "RawMidi.h"

namespace quintarelo::test
{
namespace
{
void appendBigEndian (juce::MemoryBlock& block, juce::uint32 value, int numBytes)
{
    for (int shift = 8 * (numBytes - 1); shift >= 0; shift -= 8)
    {
        const auto byte = (juce::uint8) (value >> shift);
        block.append (&byte, 1);
    }
}
} // namespace

// Works from the low end, putting each higher group of seven bits in front with its top bit set:
// 200 gives 0x81 0x48, and 0 a single zero byte.
Bytes variableLength (juce::uint32 value)
{
    Bytes bytes { (juce::uint8) (value & 0x7f) };

    while ((value >>= 7) != 0)
        bytes.insert (bytes.begin(), (juce::uint8) (0x80 | (value & 0x7f)));

    return bytes;
}

Bytes sysexInTrack (const Bytes& payload)
{
    Bytes bytes { 0xf0 };
    // One more than the payload, for the closing 0xf7.
    const auto length = variableLength ((juce::uint32) payload.size() + 1);
    bytes.insert (bytes.end(), length.begin(), length.end());
    bytes.insert (bytes.end(), payload.begin(), payload.end());
    bytes.push_back (0xf7);
    return bytes;
}

Bytes sysexPayload (size_t size)
{
    Bytes payload;

    // The remainder keeps data bytes below 0x80, which marks status bytes.
    for (size_t i = 0; i < size; ++i)
        payload.push_back (i == 0 ? 0x7d : (juce::uint8) (i % 128));

    return payload;
}

juce::MemoryBlock rawMidiFile (int format, int division, const std::vector<Bytes>& tracks)
{
    juce::MemoryBlock file ("MThd", 4);
    appendBigEndian (file, 6, 4);
    appendBigEndian (file, (juce::uint32) format, 2);
    appendBigEndian (file, (juce::uint32) tracks.size(), 2);
    appendBigEndian (file, (juce::uint32) division, 2);

    for (const auto& track : tracks)
    {
        file.append ("MTrk", 4);
        appendBigEndian (file, (juce::uint32) track.size(), 4);
        file.append (track.data(), track.size());
    }

    return file;
}
} // namespace quintarelo::test
