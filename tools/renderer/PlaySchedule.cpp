/*
 * Turns a schedule into played blocks by giving renderBlocks two callbacks: one pulls the next
 * event that the note map keeps, the other plays a block on the instrument and applies the gain.
 */
#include "PlaySchedule.h"

namespace quintarelo::render
{
RenderEnd playSchedule (Vst3Instrument& instrument,
                        const MidiSchedule& schedule,
                        const RenderOptions& options,
                        const BlockStorage& blockStorage,
                        const ConsumeBlock& played,
                        DroppedNotes& dropped)
{
    // At or below -1000 dB the gain becomes zero; JUCE's default would silence everything from
    // -100 dB down.
    const auto gain = juce::Decibels::decibelsToGain ((float) options.gainDecibels, -1000.0f);

    const auto play = [&] (juce::AudioBuffer<float>& block, const BlockEvents& blockEvents) {
        instrument.play (block, blockEvents);

        if (options.gainDecibels != 0.0)
            block.applyGain (gain);
    };

    auto events = schedule.read();

    const auto nextEvent = [&] (ScheduledEvent& event) {
        // Loops past dropped events, so false means the schedule has run out.
        while (events.next (event))
            if (options.noteMap == NoteMap::asWritten || mapOntoGeneralMidiDrums (event.message, dropped))
                return true;

        return false;
    };

    const auto blockEnds = options.fixedBlocks ? BlockEnds::fixed : BlockEnds::atEvents;
    return renderBlocks (play, blockStorage, instrument.getNumOutputChannels(), nextEvent, options.blockSize, blockEnds,
                         lengthToRender (schedule, options), played);
}
} // namespace quintarelo::render
