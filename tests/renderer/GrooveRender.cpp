/*
 * Writes a one-bar MIDI groove to disk and builds the renderer arguments that play it into
 * groove.wav.
 */
#include "GrooveRender.h"

namespace quintarelo::test
{
juce::File writeGroove (const juce::File& file)
{
    juce::MidiMessageSequence track;

    // Keys run 36 to 47, then 36 to 39 again; velocities climb from 60 to 120, within MIDI's 127.
    for (int i = 0; i < 16; ++i)
        track.addEvent (juce::MidiMessage::noteOn (10, 36 + i % 12, (juce::uint8) (60 + 4 * i)).withTimeStamp (120.0 * i));

    // The last hit is at tick 1800; this event extends the track to the full bar, 16 × 120 ticks.
    track.addEvent (juce::MidiMessage::noteOff (10, 36).withTimeStamp (1920.0));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    return writeMidiFile (file, midi, 0);
}

std::vector<std::string> renderArguments (const ScratchFolder& folder, std::vector<std::string> options)
{
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });
    // Building the arguments also writes the groove, so the input exists before the renderer runs.
    options.push_back (pathOf (writeGroove (folder.get ("groove.mid"))));
    options.push_back (folder.path ("groove.wav"));
    return options;
}
} // namespace quintarelo::test
