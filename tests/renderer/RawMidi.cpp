/*
 * Puts Standard MIDI Files together byte by byte: track bytes are wrapped in chunks, a header
 * chunk goes in front, and the pieces are joined into one block. No value is checked on the way,
 * so malformed files can be built too.
 */
#include "RawMidi.h"

namespace quintarelo::test
{
namespace
{
void appendBigEndian (Bytes& bytes, juce::uint32 value, int numBytes)
{
    // The cast keeps the low eight bits of each shift: 480 in two bytes is 0x01 0xe0.
    for (int shift = 8 * (numBytes - 1); shift >= 0; shift -= 8)
        bytes.push_back ((juce::uint8) (value >> shift));
}
} // namespace

Bytes variableLength (juce::uint32 value)
{
    Bytes bytes { (juce::uint8) (value & 0x7f) };

    // Built from the last byte forwards; each byte put in front has its top bit set, meaning more
    // follow: 200 becomes 0x81 0x48, and 0 stays one byte.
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

    // The remainder keeps every byte below 0x80, where status bytes begin.
    for (size_t i = 0; i < size; ++i)
        payload.push_back (i == 0 ? 0x7d : (juce::uint8) (i % 128));

    return payload;
}

Bytes chunk (const char* type, const Bytes& payload)
{
    // Exactly four characters are copied, so a shorter type would be read past its end.
    Bytes bytes (type, type + 4);
    appendBigEndian (bytes, (juce::uint32) payload.size(), 4);
    bytes.insert (bytes.end(), payload.begin(), payload.end());
    return bytes;
}

Bytes headerChunk (int format, int numTracks, int division, const Bytes& extra)
{
    Bytes payload;

    for (const auto field : { format, numTracks, division })
        appendBigEndian (payload, (juce::uint32) field, 2);

    payload.insert (payload.end(), extra.begin(), extra.end());
    return chunk ("MThd", payload);
}

juce::MemoryBlock joined (const std::vector<Bytes>& pieces)
{
    juce::MemoryBlock file;

    for (const auto& piece : pieces)
        file.append (piece.data(), piece.size());

    return file;
}

juce::MemoryBlock rawMidiFile (int format, int division, const std::vector<Bytes>& tracks)
{
    std::vector<Bytes> pieces { headerChunk (format, (int) tracks.size(), division) };

    for (const auto& track : tracks)
        pieces.push_back (chunk ("MTrk", track));

    return joined (pieces);
}
} // namespace quintarelo::test
