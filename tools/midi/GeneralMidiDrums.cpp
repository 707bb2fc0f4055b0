#include "GeneralMidiDrums.h"

#include "KitSlots.h"

#include <algorithm>
#include <iterator>

namespace quintarelo::render
{
std::optional<int> instrumentNoteForPercussionKey (int key)
{
    // The map is the kit's manifest's, generated with the slots; a note plays the slot of its
    // pitch class, so the drum of slot n is note 36 + n.
    const auto* const end = std::end (KitSlots::generalMidiKeys);
    const auto* const drum = std::find_if (std::begin (KitSlots::generalMidiKeys), end, [key] (const auto& k) { return k.key == key; });

    if (drum != end)
        return 36 + drum->slot;

    return {};
}

bool mapOntoGeneralMidiDrums (juce::MidiMessage& message, DroppedNotes& dropped)
{
    if (! (message.isNoteOnOrOff() || message.isAftertouch()))
        return true;

    const auto countedIfNoteOn = [&message] (juce::int64& count) {
        if (message.isNoteOn())
            ++count;

        return false;
    };

    if (message.getChannel() != generalMidiPercussionChannel)
        return countedIfNoteOn (dropped.offPercussionChannel);

    const auto note = instrumentNoteForPercussionKey (message.getNoteNumber());

    if (! note)
        return countedIfNoteOn (dropped.withoutADrum);

    message.setNoteNumber (*note);
    return true;
}
} // namespace quintarelo::render
