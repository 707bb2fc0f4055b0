/*
 * Holds one block's events in a vector: the host's side appends them, ready-made or translated
 * from MIDI bytes, and the plug-in reads copies by index. Nothing here empties the list or sorts
 * it by offset, so both are up to whoever fills it.
 */
#include "EventList.h"

#include "OwnInterface.h"

using namespace Steinberg;

namespace quintarelo::vst3host
{
tresult PLUGIN_API EventList::queryInterface (const TUID queriedIid, void** obj)
{
    return queryOwnInterface (this, Vst::IEventList_iid, queriedIid, obj);
}

tresult PLUGIN_API EventList::getEvent (int32 index, Vst::Event& e)
{
    if (index < 0 || (size_t) index >= events.size())
        return kInvalidArgument;

    e = events[(size_t) index];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent (Vst::Event& e)
{
    events.push_back (e);
    return kResultOk;
}

void EventList::addMidi (const unsigned char* bytes, int numBytes, int sampleOffset)
{
    Vst::Event event {};
    event.sampleOffset = sampleOffset;

    if (numBytes > 0 && bytes[0] == 0xf0)
    {
        event.type = Vst::Event::kDataEvent;
        event.data = { (uint32) numBytes, Vst::DataEvent::kMidiSysEx, bytes };
        events.push_back (event);
        return;
    }

    // Drops the two-byte messages, such as program changes, before bytes[2] is read.
    if (numBytes < 3)
        return;

    const auto channel = (int16) (bytes[0] & 0x0f);
    const auto pitch = (int16) bytes[1];
    // Scales 0 to 127 into 0 to 1: a velocity of 64 becomes about 0.504.
    const auto value = (float) bytes[2] / 127.0f;

    switch (bytes[0] & 0xf0)
    {
        case 0x90:
            if (bytes[2] != 0)
            {
                event.type = Vst::Event::kNoteOnEvent;
                event.noteOn = { channel, pitch, 0.0f, value, 0, -1 };
            }
            else
            {
                // In MIDI, a note-on of velocity 0 ends the note. The third value of a note-off is
                // its velocity, where a note-on has its tuning; -1 means no note ID.
                event.type = Vst::Event::kNoteOffEvent;
                event.noteOff = { channel, pitch, 0.0f, -1, 0.0f };
            }
            break;

        case 0x80:
            event.type = Vst::Event::kNoteOffEvent;
            event.noteOff = { channel, pitch, value, -1, 0.0f };
            break;

        case 0xa0:
            event.type = Vst::Event::kPolyPressureEvent;
            event.polyPressure = { channel, pitch, value, -1 };
            break;

        default:
            return;
    }

    events.push_back (event);
}
} // namespace quintarelo::vst3host
