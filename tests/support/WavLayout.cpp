/*
 * Walks the chunks of a RIFF file in memory, checking each against the size before recording it. A
 * file cut short yields the chunks before the cut, with wellFormed still false.
 */
#include "WavLayout.h"

namespace quintarelo::test
{
std::uint16_t readLittleEndian16 (const void* data, std::size_t offset)
{
    // Unsigned, so that high bytes don't turn negative: 0x44, 0xac reads as 44100.
    auto* bytes = static_cast<const unsigned char*> (data) + offset;
    return (std::uint16_t) (bytes[0] | (bytes[1] << 8));
}

std::uint32_t readLittleEndian32 (const void* data, std::size_t offset)
{
    return (std::uint32_t) readLittleEndian16 (data, offset) | ((std::uint32_t) readLittleEndian16 (data, offset + 2) << 16);
}

WavLayout readWavLayout (const void* data, std::size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    WavLayout layout;

    if (size < 12)
        return layout;

    layout.riffId.assign (bytes, 4);
    layout.riffSize = readLittleEndian32 (data, 4);
    layout.formType.assign (bytes + 8, 4);

    std::size_t offset = 12;

    while (offset + 8 <= size)
    {
        RiffChunk chunk { std::string (bytes + offset, 4), readLittleEndian32 (data, offset + 4), offset + 8 };

        if (chunk.offset + chunk.size > size)
            return layout;

        layout.chunks.push_back (chunk);
        offset = chunk.offset + chunk.size + (chunk.size & 1); // chunks are padded to even lengths
    }

    // False when 1 to 7 stray bytes remain, or when an odd last chunk lacks its pad byte.
    layout.wellFormed = offset == size;
    return layout;
}
} // namespace quintarelo::test
