#pragma once

#include "MidiScenarios.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quintarelo::test
{
// One way a host plays a scenario: in the scenario's own blocks, or its notes cut into blocks of
// one size, at one rate. The players (tests/scenarios) play cases by name, so that a program built
// for another processor or system plays the same blocks as the one that holds it to the model.
struct ScenarioCase
{
    std::string name;
    std::shared_ptr<const MidiScenario> scenario;
    double sampleRate = 48000.0;

    // 0 for the scenario's own blocks.
    int blockSize = 0;

    // For a host that plays files in real time: the notes as a Standard MIDI File, whose ticks
    // fall on the frames of the scenario's notes.
    std::function<juce::MidiFile()> midiFile;

    bool inOwnBlocks() const noexcept { return blockSize == 0; }

    // The largest block the host is prepared for.
    int maxBlockSize() const noexcept { return inOwnBlocks() ? MidiScenario::maxBlockSize : blockSize; }

    std::vector<Block> blocks() const;
    juce::int64 totalFrames() const { return totalFramesOf (scenario->blocks); }
};

// Every MIDI scenario in its own blocks at 44.1, 48 and 96 kHz, and its notes again at 48 kHz in
// blocks of 1, 64, 512, 1000 and 4096 frames: one frame, powers of two either side of the
// scenarios' own largest and the largest itself, and a size that is none.
const std::vector<ScenarioCase>& scenarioCases();

// What a host that plays a MIDI file in real time plays in a few seconds: the groove at 48 kHz, in
// blocks of a JACK period of 1024 frames, and on to the end of a whole second, which is silent.
const std::vector<ScenarioCase>& realTimeCases();

// The case of that name in either table, or nullptr.
const ScenarioCase* findCase (const std::string& name);
} // namespace quintarelo::test
