#pragma once

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <functional>
#include <string>
#include <vector>

namespace quintarelo::test
{
// The few pieces of a VST 3 host needed to talk to the bundle without any framework in between.

// The bundle's library opened the way a VST 3 host opens it: on Linux dlopen, ModuleEntry with
// the library handle and GetPluginFactory; on Windows LoadLibrary, InitDll and GetPluginFactory
// (RawVst3ModuleLoading.h). The destructor undoes the steps in reverse.
class RawVst3Module
{
public:
    explicit RawVst3Module (const char* path);
    ~RawVst3Module();

    // Null when any step failed; getError() then says which.
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }
    const std::string& getError() const noexcept { return error; }

private:
    void* handle = nullptr;
    std::function<bool()> exitModule;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string error;

    RawVst3Module (const RawVst3Module&) = delete;
    RawVst3Module& operator= (const RawVst3Module&) = delete;
};

// An in-memory stream for a component to write its state into. It lives on the stack, so its
// reference count only has to balance. Some hosts' streams can tell their size and some cannot,
// and the framework reads the two kinds by different code, so that is the stream's choice.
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

// The events a host hands the processor for one block. Like the stream, it lives on the stack.
class EventList final : public Steinberg::Vst::IEventList
{
public:
    explicit EventList (std::vector<Steinberg::Vst::Event> eventsToDeliver) : events (std::move (eventsToDeliver)) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override { return --refCount; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

    std::vector<Steinberg::Vst::Event> events;

private:
    Steinberg::uint32 refCount = 1;
};

// The SDK's UTF-16 strings, for comparing against plain ASCII expectations.
std::string toAscii (const Steinberg::char16* text);
} // namespace quintarelo::test
