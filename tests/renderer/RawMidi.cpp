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

Bytes variableLength (juce::uint32 value)
{
    Bytes bytes { (juce::uint8) (value & 0x7f) };

    while ((value >>= 7) != 0)
        bytes.insert (bytes.begin(), (juce::uint8) (0x80 | (value & 0x7f)));

    return bytes;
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
