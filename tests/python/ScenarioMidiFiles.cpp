// Writes each of the shared MIDI scenarios (tests/support/MidiScenarios.cpp) as a Standard MIDI File,
// NAME.mid in the folder given, for the Python module's tests. A tick lasts one frame at 44.1 kHz
// (441 ticks to a quarter note of 10 ms), so that each event is at its scenario's frame there.
// usage: quintarelo_scenario_midi_files FOLDER

#include "MidiScenarios.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: quintarelo_scenario_midi_files FOLDER\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    for (const auto& scenario : quintarelo::test::midiScenarios())
    {
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (10000));

        for (const auto& note : quintarelo::test::notesOf (scenario.blocks))
            track.addEvent (note.message, (double) note.frame);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (441);
        file.addTrack (track);

        juce::FileOutputStream out (folder.getChildFile (scenario.name + ".mid"));

        if (! out.openedOk() || ! out.setPosition (0) || ! out.truncate().wasOk() || ! file.writeTo (out, 0))
        {
            std::cerr << "quintarelo_scenario_midi_files: cannot write " << scenario.name << ".mid into " << argv[1] << "\n";
            return 1;
        }
    }

    return 0;
}
