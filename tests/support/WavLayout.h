#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quintarelo::test
{
// The chunks of a RIFF file as they lie in its bytes, read without JUCE's decoder.
struct RiffChunk
{
    std::string id;
    std::uint32_t size = 0; // payload bytes, not counting the 8-byte chunk header
    std::size_t offset = 0; // where the payload starts
};

struct WavLayout
{
    std::string riffId, formType;
    std::uint32_t riffSize = 0;
    std::vector<RiffChunk> chunks; // in file order
    bool wellFormed = false;       // every chunk header and payload lies inside the file
};

WavLayout readWavLayout (const void* data, std::size_t size);

std::uint16_t readLittleEndian16 (const void* data, std::size_t offset);
std::uint32_t readLittleEndian32 (const void* data, std::size_t offset);
} // namespace quintarelo::test
