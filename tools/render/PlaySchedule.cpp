/*
 * Joins a MIDI schedule to an instrument by giving renderBlocks three callbacks: one that plays a
 * block and applies the gain, one that supplies the next event, and the caller's storage for the
 * samples. Events are drawn from the schedule one at a time as renderBlocks asks for them. A
 * Vst3Failure from the instrument leaves as a RenderFailure.
 */
#include "PlaySchedule.h"

#include "RenderFailure.h"
#include "Vst3Failure.h"

namespace quintarelo::render
{
namespace
{
// Plays one block on the instance, its events at their offsets.
void playOn (vst3host::Vst3Instrument& instrument, juce::AudioBuffer<float>& block, const BlockEvents& blockEvents)
{
    auto& events = instrument.getEvents();
    // The list belongs to the instrument and is filled for every block, so each block starts from
    // an empty one.
    events.events.clear();

    for (const auto& event : blockEvents)
        events.addMidi (event.message.getRawData(), event.message.getRawDataSize(), event.offset);

    try
    {
        instrument.play (block);
    }
    catch (const vst3host::Vst3Failure& failure)
    {
        throw RenderFailure (failure.message);
    }
}
} // namespace

RenderEnd playSchedule (vst3host::Vst3Instrument& instrument,
                        const MidiSchedule& schedule,
                        const RenderOptions& options,
                        const BlockStorage& blockStorage,
                        const ConsumeBlock& played,
                        DroppedNotes& dropped)
{
    // The second argument is the level taken as silence. At -120 dB the gain is 0.000001, where
    // JUCE's default floor of -100 dB would give 0.
    const auto gain = juce::Decibels::decibelsToGain ((float) options.gainDecibels, -1000.0f);

    const auto play = [&] (juce::AudioBuffer<float>& block, const BlockEvents& blockEvents) {
        playOn (instrument, block, blockEvents);

        if (options.gainDecibels != 0.0)
            block.applyGain (gain);
    };

    auto events = schedule.read();

    // With a note map, events for which mapOntoGeneralMidiDrums returns false are skipped here, so
    // renderBlocks does not see them; false from this lambda means the schedule has ended.
    const auto nextEvent = [&] (ScheduledEvent& event) {
        while (events.next (event))
            if (options.noteMap == NoteMap::asWritten || mapOntoGeneralMidiDrums (event.message, dropped))
                return true;

        return false;
    };

    const auto blockEnds = options.fixedBlocks ? BlockEnds::fixed : BlockEnds::atEvents;
    return renderBlocks (play, blockStorage, instrument.getNumOutputChannels(), nextEvent, options.blockSize, blockEnds,
                         lengthToRender (schedule, options.tailSeconds, options.sampleRate), played);
}
} // namespace quintarelo::render
