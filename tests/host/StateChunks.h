#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quintarelo::test
{
using Bytes = std::vector<unsigned char>;

// JUCE's wrapper ends every state chunk with its own part: an 8-byte zero, its private
// data, that data's size as 8 little-endian bytes, and this tag. Whatever comes first is the
// plug-in's own.
inline const std::string privateTag = "JUCEPrivateData";
inline constexpr size_t sizeFieldBytes = 8;

void append (Bytes& bytes, const Bytes& more);

// The wrapper's framing around a plug-in's part and a private part, declaring any size for it.
Bytes frame (const Bytes& pluginPart, const Bytes& privatePart, std::uint64_t declaredSize);
Bytes frame (const Bytes& pluginPart, const Bytes& privatePart);

// The private data the wrapper saves, and the whole chunk it saves for this plug-in, which saves
// nothing of its own.
Bytes savedPrivateData (bool bypassed);
Bytes savedChunk (bool bypassed);
} // namespace quintarelo::test
