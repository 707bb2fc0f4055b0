/*
 * Checks a MIDI file's bytes from front to back and returns a description of the first fault it
 * meets. The header's fields come first, then each declared track's length is measured against the
 * bytes that remain. Sizes are tested before the reads that depend on them.
 */
#include "MidiFileChecks.h"

namespace quintarelo::render
{
namespace
{
constexpr size_t chunkHeaderSize = 8;
constexpr size_t headerPayloadSize = 6;

juce::uint32 bigEndian32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
int bigEndian16 (const juce::uint8* p) { return juce::ByteOrder::bigEndianShort (p); }

// Printable ASCII is kept and other bytes become hex, so a line feed shows as \x0a and cannot
// break up the error message.
juce::String chunkId (const juce::uint8* p)
{
    juce::String id;

    for (int i = 0; i < 4; ++i)
        id << (juce::isPositiveAndBelow (p[i], 0x7f) && p[i] >= 0x20 ? juce::String::charToString ((juce::juce_wchar) p[i])
                                                                     : "\\x" + juce::String::toHexString (p[i]).paddedLeft ('0', 2));

    return id;
}
} // namespace

juce::String findMidiFileFault (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const auto size = bytes.getSize();

    if (size < chunkHeaderSize + headerPayloadSize)
        return "bad header: " + juce::String (size) + " bytes is too short for a MIDI file header";

    if (std::memcmp (data, "MThd", 4) != 0)
        return "bad header: starts with \"" + chunkId (data) + "\", not \"MThd\"";

    if (const auto headerLength = bigEndian32 (data + 4); headerLength != headerPayloadSize)
        return "bad header: its length is " + juce::String (headerLength) + " bytes, not 6";

    const auto format = bigEndian16 (data + 8);
    const auto numTracks = bigEndian16 (data + 10);
    const auto division = bigEndian16 (data + 12);

    if (format > 1)
        return "bad header: format " + juce::String (format) + " is not supported (only formats 0 and 1)";

    if (format == 0 && numTracks != 1)
        return "bad header: format 0 with " + juce::String (numTracks) + " tracks";

    if (numTracks == 0)
        return "bad header: no tracks";

    // With the top bit set, the low byte holds the ticks per frame: 0xE728 passes, 0xE700 does
    // not. Otherwise the whole value is the ticks per quarter note. TempoCursor divides by either,
    // so zero is refused.
    if ((division & 0x8000) == 0 ? division == 0 : (division & 0xff) == 0)
        return "bad header: a time division of zero";

    size_t offset = chunkHeaderSize + headerPayloadSize;

    for (int track = 1; track <= numTracks; ++track)
    {
        // The offset never exceeds the size, so this unsigned subtraction cannot wrap.
        const auto remaining = size - offset;
        const auto which = "track " + juce::String (track) + " of " + juce::String (numTracks);

        if (remaining == 0)
            return "truncated: the file ends before " + which;

        if (remaining < chunkHeaderSize)
            return "truncated track: " + which + " is cut off in its chunk header";

        const auto length = bigEndian32 (data + offset + 4);

        // The header size is taken from what remains, already known to be at least 8, rather than
        // added to the untested length. With 20 bytes remaining, a length of 12 fits and 13 is
        // refused.
        if (length > remaining - chunkHeaderSize)
            return "truncated track: " + which + " declares " + juce::String (length) + " bytes, the file holds "
                   + juce::String (remaining - chunkHeaderSize);

        offset += chunkHeaderSize + length;
    }

    if (offset != size)
        return juce::String (size - offset) + " bytes of unexpected data after the last track";

    return {};
}
} // namespace quintarelo::render
