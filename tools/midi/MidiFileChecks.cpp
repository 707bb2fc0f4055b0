// The chunk framing is walked here rather than by JUCE's reader, which counts every chunk as a
// track, wants a header of exactly 6 bytes and nothing after the tracks, and refuses format 0
// over several tracks: files that the format, or other players, read.

#include "MidiFileChecks.h"

#include <algorithm>
#include <cstring>

namespace quintarelo::render
{
namespace
{
constexpr size_t chunkHeaderSize = 8;
constexpr size_t headerPayloadSize = 6;

juce::uint32 bigEndian32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
int bigEndian16 (const juce::uint8* p) { return juce::ByteOrder::bigEndianShort (p); }

bool isTextByte (juce::uint8 byte) { return byte >= 0x20 && byte < 0x7f; }

// A chunk's type is four characters of text; anything else where a chunk should start means
// that the framing is lost.
bool isChunkType (const juce::uint8* p) { return std::all_of (p, p + 4, isTextByte); }

juce::String chunkId (const juce::uint8* p)
{
    juce::String id;

    for (int i = 0; i < 4; ++i)
        id << (isTextByte (p[i]) ? juce::String::charToString ((juce::juce_wchar) p[i])
                                 : "\\x" + juce::String::toHexString (p[i]).paddedLeft ('0', 2));

    return id;
}

juce::String byteCount (size_t numBytes) { return juce::String (numBytes) + (numBytes == 1 ? " byte" : " bytes"); }

MidiFileLayout refused (const juce::String& fault)
{
    MidiFileLayout layout;
    layout.fault = fault;
    return layout;
}

juce::String headerFault (const juce::uint8* data, size_t size)
{
    if (size < chunkHeaderSize + headerPayloadSize)
        return "bad header: " + juce::String (size) + " bytes is too short for a MIDI file header";

    if (std::memcmp (data, "MThd", 4) != 0)
        return "bad header: starts with \"" + chunkId (data) + "\", not \"MThd\"";

    const auto headerLength = bigEndian32 (data + 4);

    if (headerLength < headerPayloadSize)
        return "bad header: its length is " + juce::String (headerLength) + " bytes, less than 6";

    if (headerLength > size - chunkHeaderSize)
        return "truncated header: it declares " + juce::String (headerLength) + " bytes, the file holds "
               + juce::String (size - chunkHeaderSize);

    const auto format = bigEndian16 (data + 8);
    const auto division = bigEndian16 (data + 12);

    if (format > 1)
        return "bad header: format " + juce::String (format) + (format == 2 ? " (independent sequences)" : "")
               + " is not supported (only formats 0 and 1)";

    if (bigEndian16 (data + 10) == 0)
        return "bad header: no tracks";

    if ((division & 0x8000) == 0 ? division == 0 : (division & 0xff) == 0)
        return "bad header: a time division of zero";

    return {};
}
} // namespace

MidiFileLayout readMidiFileLayout (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    if (const auto fault = headerFault (data, size); fault.isNotEmpty())
        return refused (fault);

    MidiFileLayout layout;
    const auto numTracks = bigEndian16 (data + 10);
    layout.timeFormat = (short) bigEndian16 (data + 12);
    auto offset = chunkHeaderSize + bigEndian32 (data + 4);

    while ((int) layout.tracks.size() < numTracks)
    {
        const auto remaining = size - offset;
        const auto which = "track " + juce::String (layout.tracks.size() + 1) + " of " + juce::String (numTracks);

        if (remaining == 0)
            return refused ("truncated: the file ends before " + which);

        if (remaining < chunkHeaderSize)
            return refused ("truncated track: " + which + " is cut off in its chunk header");

        const auto* chunk = data + offset;

        if (! isChunkType (chunk))
            return refused ("bad chunk at byte offset " + juce::String (offset) + ": \"" + chunkId (chunk) + "\" is not a chunk type (expected "
                            + which + ")");

        const auto length = bigEndian32 (chunk + 4);
        const auto isTrack = std::memcmp (chunk, "MTrk", 4) == 0;

        if (length > remaining - chunkHeaderSize)
            return refused ((isTrack ? "truncated track: " + which : "truncated chunk: \"" + chunkId (chunk) + "\" at byte offset " + juce::String (offset))
                            + " declares " + juce::String (length) + " bytes, the file holds " + juce::String (remaining - chunkHeaderSize));

        if (isTrack)
            layout.tracks.push_back ({ offset + chunkHeaderSize, (int) length });

        offset += chunkHeaderSize + length;
    }

    // Whole chunks of unknown types may follow; a track the header does not count, or anything
    // that is no chunk at all, ends the file.
    while (size - offset >= chunkHeaderSize && isChunkType (data + offset) && std::memcmp (data + offset, "MTrk", 4) != 0
           && bigEndian32 (data + offset + 4) <= size - offset - chunkHeaderSize)
        offset += chunkHeaderSize + bigEndian32 (data + offset + 4);

    if (offset != size)
        layout.warnings.add ("ignored " + byteCount (size - offset) + " after the last track");

    return layout;
}
} // namespace quintarelo::render
