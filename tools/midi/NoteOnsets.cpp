/*
 * Lists the notes a schedule starts and writes that list as a tab-separated table. noteOnsets
 * pulls events from the schedule's reader until it runs out, passes each note-on through the map
 * if one is chosen, and stores what is left. onsetsTable works from the stored list alone, so it
 * needs the sample rate but not the schedule.
 */
#include "NoteOnsets.h"

#include "KitSlots.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace quintarelo::render
{
namespace
{
template <typename Number>
void append (std::string& line, Number number)
{
    // Room for the shortest form of a double, at most 24 characters, and for a 64-bit integer, at
    // most 20.
    char digits[32];
    const auto written = std::to_chars (std::begin (digits), std::end (digits), number);
    line.append (digits, written.ptr);
}
} // namespace

const char* const onsetFields[8] { "frame", "seconds", "key", "channel", "velocity", "slot", "drum", "gain" };

std::vector<NoteOnset> noteOnsets (const MidiSchedule& schedule, NoteMap noteMap)
{
    std::vector<NoteOnset> onsets;
    DroppedNotes dropped;
    auto events = schedule.read();

    for (ScheduledEvent event; events.next (event);)
    {
        // JUCE answers false here for a note-on of velocity 0, which MIDI treats as a note-off.
        if (! event.message.isNoteOn())
            continue;

        // Mapped as the render maps it, so that the map's choices are made in one place.
        auto played = event.message;

        if (noteMap == NoteMap::generalMidi && ! mapOntoGeneralMidiDrums (played, dropped))
            continue;

        // Velocity 64 gives about 0.504 here and so a gain of about 0.254.
        const auto level = (float) event.message.getVelocity() * (1.0f / 127.0f);
        // The key comes from the event as read, the slot from the copy the map may have changed.
        // The remainder keeps the slot below numSlots, as drumOf indexes without a check.
        onsets.push_back ({ event.frame, event.message.getNoteNumber(), event.message.getChannel(), event.message.getVelocity(),
                            played.getNoteNumber() % KitSlots::numSlots, level * level });
    }

    return onsets;
}

const char* drumOf (int slot) { return KitSlots::drumNames[slot]; }

size_t longestDrumName()
{
    return std::strlen (*std::max_element (std::begin (KitSlots::drumNames), std::end (KitSlots::drumNames),
                                           [] (const char* a, const char* b) { return std::strlen (a) < std::strlen (b); }));
}

std::string onsetsTable (const std::vector<NoteOnset>& onsets, int sampleRate)
{
    std::string table;

    for (const auto* field : onsetFields)
        table.append (table.empty() ? "" : "\t").append (field);

    table += '\n';

    for (const auto& onset : onsets)
    {
        append (table, onset.frame);
        table += '\t';
        append (table, onset.secondsAt (sampleRate));

        for (const auto number : { onset.key, onset.channel, onset.velocity, onset.slot })
        {
            table += '\t';
            append (table, number);
        }

        table.append ("\t").append (drumOf (onset.slot)).append ("\t");
        append (table, onset.gain);
        table += '\n';
    }

    return table;
}
} // namespace quintarelo::render
