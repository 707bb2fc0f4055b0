#include "FlacStreamOutput.h"

#include <algorithm>
#include <cstring>

namespace quintarelo::render
{
FlacStreamOutput::FlacStreamOutput (juce::OutputStream& streamToUse, juce::uint64 numFramesToGive)
    : stream (streamToUse), start (stream.getPosition()), numFrames (numFramesToGive)
{
    // STREAMINFO gives the length in 36 bits.
    jassert (numFrames < (juce::uint64) 1 << 36);
}

SNDFILE* FlacStreamOutput::open (SF_INFO& format)
{
    static SF_VIRTUAL_IO io {
        [] (void* self) { return static_cast<FlacStreamOutput*> (self)->end; },
        [] (sf_count_t offset, int whence, void* self) { return static_cast<FlacStreamOutput*> (self)->seek (offset, whence); },
        [] (void*, sf_count_t, void*) { return (sf_count_t) 0; },
        [] (const void* data, sf_count_t numBytes, void* self) { return static_cast<FlacStreamOutput*> (self)->write (data, numBytes); },
        [] (void* self) { return static_cast<FlacStreamOutput*> (self)->position; }
    };

    return sf_open_virtual (&io, SFM_WRITE, &format, this);
}

sf_count_t FlacStreamOutput::seek (sf_count_t offset, int whence)
{
    // Only moves where the next write goes: a stream that cannot seek is asked then, and only
    // when that write is not where it stands.
    position = offset + (whence == SEEK_CUR ? position : whence == SEEK_END ? end
                                                                            : 0);
    return position;
}

sf_count_t FlacStreamOutput::write (const void* data, sf_count_t numBytes)
{
    if (failed)
        return 0;

    const auto* bytes = static_cast<const char*> (data);
    auto rest = numBytes;
    const auto headerSize = (sf_count_t) header.size();

    // libFLAC writes the header first, in order.
    if (end < headerSize)
    {
        if (position != end)
            return fail();

        const auto taken = std::min (rest, headerSize - end);
        std::memcpy (header.data() + end, bytes, (size_t) taken);
        bytes += taken;
        rest -= taken;
        position = end += taken;

        if (end == headerSize && ! writeHeader())
            return fail();
    }

    if (rest == 0)
        return numBytes;

    if (stream.getPosition() != start + position && ! stream.setPosition (start + position))
    {
        // Only the rewrite of STREAMINFO goes back, and the stream has the block with its length.
        if (position + rest > headerSize)
            return fail();

        position += rest;
        return numBytes;
    }

    if (! stream.write (bytes, (size_t) rest))
        return fail();

    position += rest;
    end = std::max (end, position);
    return numBytes;
}

bool FlacStreamOutput::writeHeader()
{
    // "fLaC", then the header of the STREAMINFO block (the last block or not, type 0, 34 bytes).
    if (std::memcmp (header.data(), "fLaC", 4) != 0 || (header[4] & 0x7f) != 0 || header[5] != 0 || header[6] != 0 || header[7] != 34)
        return false;

    // The length, in the 36 bits that end the block's first 18 bytes.
    header[21] = (juce::uint8) ((header[21] & 0xf0) | ((numFrames >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        header[(size_t) (22 + i)] = (juce::uint8) (numFrames >> (24 - 8 * i));

    return stream.write (header.data(), header.size());
}

sf_count_t FlacStreamOutput::fail()
{
    failed = true;
    return 0;
}
} // namespace quintarelo::render
