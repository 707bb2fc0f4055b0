#pragma once

#include <cstddef>
#include <cstdint>

namespace quintarelo::fuzz
{
// Reads the fields of the fuzzer's input front to back; past the end every field reads as zero.
class StepReader
{
public:
    StepReader (const std::uint8_t* input, std::size_t inputSize) noexcept : bytes (input), size (inputSize) {}

    bool atEnd() const noexcept { return next >= size; }

    std::uint8_t readByte() noexcept { return atEnd() ? 0 : bytes[next++]; }

    std::uint16_t readUint16() noexcept
    {
        const auto low = readByte();
        return (std::uint16_t) (low | (readByte() << 8));
    }

    // Up to count bytes from here on, fewer where the input ends; sets count to how many.
    const std::uint8_t* readBytes (int& count) noexcept
    {
        const auto* start = bytes + next;
        const auto available = size - next;

        if ((std::size_t) count > available)
            count = (int) available;

        next += (std::size_t) count;
        return start;
    }

private:
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t next = 0;
};
} // namespace quintarelo::fuzz
