#pragma once

#include <pluginterfaces/vst/ivstevents.h>

#include <vector>

namespace quintarelo::vst3host
{
// The events a host hands the processor for one block, in the list the plug-in reads through its
// interface. It lives on the stack or inside its owner, so its reference count only has to
// balance.
class EventList final : public Steinberg::Vst::IEventList
{
public:
    // Room for a block's worth of events, so that filling it does not allocate in normal use.
    EventList() { events.reserve (1024); }
    explicit EventList (std::vector<Steinberg::Vst::Event> eventsToDeliver) : events (std::move (eventsToDeliver)) {}

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID queriedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override { return --refCount; }

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }
    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent (Steinberg::Vst::Event& e) override;

    // Adds the event a VST 3 host delivers for the MIDI message of numBytes bytes at the offset,
    // where it has one: note-ons, note-offs, polyphonic pressure and SysEx, whose bytes the event
    // points to, so that they have to outlive the block. Other channel messages would reach a
    // plug-in through its edit controller's parameters.
    void addMidi (const unsigned char* bytes, int numBytes, int sampleOffset);

    std::vector<Steinberg::Vst::Event> events;

private:
    Steinberg::uint32 refCount = 1;
};
} // namespace quintarelo::vst3host
