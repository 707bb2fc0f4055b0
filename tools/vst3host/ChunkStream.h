#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <vector>

namespace quintarelo::vst3host
{
// An in-memory stream for a component to write its state into. It lives on the stack, so its
// reference count only has to balance. Some hosts' streams can tell their size and some cannot,
// and JUCE reads the two kinds by different code, so that is the stream's choice.
class ChunkStream final : public Steinberg::IBStream, public Steinberg::ISizeableStream
{
public:
    explicit ChunkStream (bool canTellItsSize = false) : sizeable (canTellItsSize) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override { return --refCount; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    std::vector<unsigned char> bytes;

private:
    bool sizeable;
    size_t position = 0;
    Steinberg::uint32 refCount = 1;
};
} // namespace quintarelo::vst3host
