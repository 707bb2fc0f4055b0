#include "GeneralMidiDrums.h"

#include <map>

namespace quintarelo::render
{
namespace
{
// The kit's slots, in the order of resources/kit-manifest.txt: a note plays the slot of its pitch
// class, so the drum of slot n is note 36 + n.
enum Slot
{
    bass,
    crash,
    floorTom,
    hiHat,
    hiHatFoot,
    hiHatOpen,
    ride,
    snare,
    sideStick,
    tom1,
    tom2,
    clap
};

constexpr int noteOfSlot (Slot slot) { return 36 + slot; }

const std::map<int, Slot> drumOfKey {
    // The keys the drums were recorded from.
    { 36, bass },
    { 49, crash },
    { 41, floorTom },
    { 42, hiHat },
    { 44, hiHatFoot },
    { 46, hiHatOpen },
    { 51, ride },
    { 38, snare },
    { 37, sideStick },
    { 48, tom1 },
    { 45, tom2 },
    { 39, clap },
    // Their kin: the other bass drum, snare and toms, the other crashes, the other rides.
    { 35, bass },
    { 40, snare },
    { 43, floorTom },
    { 47, tom2 },
    { 50, tom1 },
    { 52, crash },
    { 55, crash },
    { 57, crash },
    { 53, ride },
    { 59, ride },
};
} // namespace

std::optional<int> instrumentNoteForPercussionKey (int key)
{
    if (const auto drum = drumOfKey.find (key); drum != drumOfKey.end())
        return noteOfSlot (drum->second);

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
