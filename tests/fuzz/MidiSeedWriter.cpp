// Writes the MIDI reader fuzzer's seed corpus into the folder given as its argument: every file
// of the renderer tests' crafted cases, and one that holds every kind of event.
//     quintarelo_midi_fuzz_seed_writer tests/fuzz/midi-corpus

#include "MidiFileCases.h"

#include <iostream>

using namespace quintarelo::test;

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: quintarelo_midi_fuzz_seed_writer FOLDER\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    std::vector<std::pair<std::string, juce::MemoryBlock>> seeds { { "EveryKindOfEvent", rawMidiFile (1, 480, everyKindOfEventTracks()) } };

    for (const auto& c : midiFileCases())
        seeds.emplace_back (c.name, c.bytes);

    if (! folder.createDirectory())
    {
        std::cerr << folder.getFullPathName() << ": cannot be made\n";
        return 1;
    }

    for (const auto& [name, bytes] : seeds)
    {
        const auto file = folder.getChildFile (name + ".mid");

        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << file.getFullPathName() << ": cannot be written\n";
            return 1;
        }
    }

    std::cout << seeds.size() << " seeds written to " << folder.getFullPathName() << std::endl;
    return 0;
}
