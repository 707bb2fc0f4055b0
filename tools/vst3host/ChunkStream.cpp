/*
 * Keeps a stream's bytes in a vector, with one position that reading, writing, seeking and telling
 * share. The position may lie past the end after a seek: a read there gives nothing, and a write
 * first fills the gap with zeros.
 */
#include "ChunkStream.h"

#include "OwnInterface.h"

#include <algorithm>
#include <cstring>

namespace quintarelo::vst3host
{
Steinberg::tresult PLUGIN_API ChunkStream::queryInterface (const Steinberg::TUID queriedIid, void** obj)
{
    if (sizeable && std::memcmp (queriedIid, Steinberg::ISizeableStream_iid, sizeof (Steinberg::TUID)) == 0)
    {
        addRef();
        *obj = static_cast<Steinberg::ISizeableStream*> (this);
        return Steinberg::kResultOk;
    }

    // Both base interfaces derive from FUnknown, so a query for FUnknown is answered through
    // IBStream. A stream that cannot tell its size refuses ISizeableStream here.
    return queryOwnInterface (static_cast<Steinberg::IBStream*> (this), Steinberg::IBStream_iid, queriedIid, obj);
}

Steinberg::tresult PLUGIN_API ChunkStream::read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead)
{
    // With 10 bytes and the position at 8, a request for 5 gives 2. The inner minimum keeps the
    // unsigned subtraction from wrapping when the position is past the end, and a negative request
    // counts as 0.
    const auto count = std::min ((size_t) std::max (numBytes, 0), bytes.size() - std::min (position, bytes.size()));
    // An empty chunk has no data pointer to copy from, even for nothing.
    if (count > 0)
        std::memcpy (buffer, bytes.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (Steinberg::int32) count;

    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkStream::write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten)
{
    if (numBytes < 0)
        return Steinberg::kInvalidArgument;

    const auto* source = static_cast<const unsigned char*> (buffer);

    // Only grows: overwriting the middle keeps what follows it.
    if (bytes.size() < position + (size_t) numBytes)
        bytes.resize (position + (size_t) numBytes);

    std::copy (source, source + numBytes, bytes.begin() + (std::ptrdiff_t) position);
    position += (size_t) numBytes;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkStream::seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result)
{
    const auto origin = mode == kIBSeekCur   ? (Steinberg::int64) position
                        : mode == kIBSeekEnd ? (Steinberg::int64) bytes.size()
                                             : 0;

    // A refused seek leaves the position where it was.
    if (origin + pos < 0)
        return Steinberg::kInvalidArgument;

    position = (size_t) (origin + pos);

    if (result != nullptr)
        *result = (Steinberg::int64) position;

    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkStream::tell (Steinberg::int64* pos)
{
    if (pos == nullptr)
        return Steinberg::kInvalidArgument;

    *pos = (Steinberg::int64) position;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkStream::getStreamSize (Steinberg::int64& size)
{
    size = (Steinberg::int64) bytes.size();
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API ChunkStream::setStreamSize (Steinberg::int64 size)
{
    if (size < 0)
        return Steinberg::kInvalidArgument;

    bytes.resize ((size_t) size);
    // Shrinking pulls the position back to the new end, so that the next write leaves no gap.
    position = std::min (position, bytes.size());
    return Steinberg::kResultOk;
}
} // namespace quintarelo::vst3host
