/*
 * Opens a VST 3 module and supplies the in-memory stream and event list that a host passes to a
 * component. RawVst3Module loads the library, finds its exports, enters it and fetches the
 * factory, stopping at the first failure; what each step stored tells the destructor what to undo.
 * ChunkStream reads, writes and seeks with one shared position over its bytes, and EventList
 * serves a vector by index. Both answer interface queries through one helper, and their release
 * only counts down, never deletes.
 */
#include "RawVst3Host.h"
#include "RawVst3ModuleLoading.h"

#include <algorithm>
#include <cstring>

namespace quintarelo::test
{
RawVst3Module::RawVst3Module (const char* path)
{
    handle = moduleLoading::open (path, error);

    if (handle == nullptr)
        return;

    const auto entryPoints = moduleLoading::find (handle);

    // The exit function is required before entering, so that an entered module can be left again.
    if (! entryPoints.enter || ! entryPoints.exit || entryPoints.getFactory == nullptr)
    {
        error = std::string ("the module does not export ") + entryPoints.names;
        return;
    }

    exitModule = entryPoints.exit;
    entered = entryPoints.enter();

    // handle stays set, so the destructor still closes the library but does not call its exit
    // function.
    if (! entered)
    {
        error = "the module's entry function returned false";
        return;
    }

    factory = entryPoints.getFactory();

    if (factory == nullptr)
        error = "GetPluginFactory returned null";
}

RawVst3Module::~RawVst3Module()
{
    // The factory's code lives in the library, so it is released before the module is left and
    // closed.
    if (factory != nullptr)
        factory->release();

    if (entered)
        exitModule();

    if (handle != nullptr)
        moduleLoading::close (handle);
}

//==============================================================================
namespace
{
Steinberg::tresult queryOwnInterface (Steinberg::FUnknown* self, const Steinberg::TUID ownIid, const Steinberg::TUID queriedIid, void** obj)
{
    // TUID parameters decay to pointers, so the length is taken from the type. A match hands out a
    // new reference, which the caller has to release.
    if (std::memcmp (queriedIid, ownIid, sizeof (Steinberg::TUID)) == 0
        || std::memcmp (queriedIid, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
    {
        self->addRef();
        *obj = self;
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}
} // namespace

Steinberg::tresult PLUGIN_API ChunkStream::queryInterface (const Steinberg::TUID queriedIid, void** obj)
{
    // A stream that is not sizeable denies the interface, which is how the caller learns that it
    // cannot tell its size.
    if (sizeable && std::memcmp (queriedIid, Steinberg::ISizeableStream_iid, sizeof (Steinberg::TUID)) == 0)
    {
        // The cast matters: ISizeableStream is the second base, so its pointer differs from the
        // IBStream one.
        addRef();
        *obj = static_cast<Steinberg::ISizeableStream*> (this);
        return Steinberg::kResultOk;
    }

    // FUnknown is inherited through both bases; going through IBStream settles which one is meant
    // and gives the same pointer each time.
    return queryOwnInterface (static_cast<Steinberg::IBStream*> (this), Steinberg::IBStream_iid, queriedIid, obj);
}

Steinberg::tresult PLUGIN_API ChunkStream::read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead)
{
    // The inner min keeps the subtraction from wrapping when a seek went past the end. With 10
    // bytes, a read of 4 at position 8 gets 2, and at position 15 gets 0. A short read still
    // answers kResultOk.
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

    // Only grows, so overwriting in the middle keeps the tail. Writing 4 bytes at position 12 of a
    // 10-byte stream makes it 16 long, with zeros at 10 and 11.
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
    // Any other mode counts from the start. With 10 bytes, kIBSeekEnd and -4 lead to position 6.
    const auto origin = mode == kIBSeekCur   ? (Steinberg::int64) position
                        : mode == kIBSeekEnd ? (Steinberg::int64) bytes.size()
                                             : 0;

    // A target before the start is refused and leaves the position alone; one past the end is
    // allowed.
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
    // Shrinking pulls the position back to the new end: cut from 10 bytes to 4, position 8 becomes
    // 4.
    position = std::min (position, bytes.size());
    return Steinberg::kResultOk;
}

//==============================================================================
Steinberg::tresult PLUGIN_API EventList::queryInterface (const Steinberg::TUID queriedIid, void** obj)
{
    return queryOwnInterface (this, Steinberg::Vst::IEventList_iid, queriedIid, obj);
}

Steinberg::tresult PLUGIN_API EventList::getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e)
{
    // An index outside the list leaves e untouched.
    if (index < 0 || (size_t) index >= events.size())
        return Steinberg::kInvalidArgument;

    e = events[(size_t) index];
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API EventList::addEvent (Steinberg::Vst::Event& e)
{
    events.push_back (e);
    return Steinberg::kResultOk;
}

//==============================================================================
std::string toAscii (const Steinberg::char16* text)
{
    std::string result;

    // Needs text ending in a zero unit; 0xE9, for instance, comes out as '?'.
    for (; *text != 0; ++text)
        result += *text < 0x80 ? (char) *text : '?';

    return result;
}
} // namespace quintarelo::test
