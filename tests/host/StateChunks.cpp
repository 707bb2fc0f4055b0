#include "StateChunks.h"

namespace quintarelo::test
{
void append (Bytes& bytes, const Bytes& more) { bytes.insert (bytes.end(), more.begin(), more.end()); }

Bytes frame (const Bytes& pluginPart, const Bytes& privatePart, std::uint64_t declaredSize)
{
    auto chunk = pluginPart;
    append (chunk, Bytes (sizeFieldBytes, 0));
    append (chunk, privatePart);

    for (size_t i = 0; i < sizeFieldBytes; ++i)
        chunk.push_back ((unsigned char) (declaredSize >> (8 * i)));

    chunk.insert (chunk.end(), privateTag.begin(), privateTag.end());
    return chunk;
}

Bytes frame (const Bytes& pluginPart, const Bytes& privatePart) { return frame (pluginPart, privatePart, privatePart.size()); }

Bytes savedPrivateData (bool bypassed)
{
    // The private data is a ValueTree named after the tag with the one property "Bypass", as
    // ValueTree::writeToStream writes it: strings end in a zero, counts are compressed ints (a
    // length byte, then that many bytes), and a var is its length as a compressed int, then a
    // marker byte: a bool is nothing but the marker, 2 for true and 3 for false.
    return {
        'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0,
        1, 1, // one property
        'B', 'y', 'p', 'a', 's', 's', 0,
        1, 1, (unsigned char) (bypassed ? 2 : 3),
        0 // no children
    };
}

Bytes savedChunk (bool bypassed) { return frame ({}, savedPrivateData (bypassed)); }
} // namespace quintarelo::test
