#pragma once

#include "DrumEngineModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quintarelo::test
{
struct TimedMessage
{
    juce::MidiMessage message;
    int offset = 0;
};

struct Block
{
    int numFrames;
    std::vector<TimedMessage> messages;
};

// A note-on with a MIDI channel of 1 to 16, at a frame of its block.
TimedMessage on (int channel, int note, int velocity, int offset = 0);

juce::MidiBuffer midiOf (const std::vector<TimedMessage>& messages);

juce::int64 totalFramesOf (const std::vector<Block>& blocks);

// Every message of the blocks at its frame in the whole render.
std::vector<FrameNote> notesOf (const std::vector<Block>& blocks);

// The notes cut into blocks of blockSize frames, the last one shorter, each at its offset there:
// the same notes as a host of another block size hands them on.
std::vector<Block> reblocked (const std::vector<FrameNote>& notes, juce::int64 totalFrames, int blockSize);

// What a host sends, block by block, in blocks of up to maxBlockSize frames, each block's messages
// in time order. Every host of the scenario tests (tests/scenarios) plays each scenario, in its
// own blocks and re-blocked (ScenarioCases.h), and is held to the model there; it ends with quiet
// blocks until every voice has ended.
struct MidiScenario
{
    std::string name;
    std::vector<Block> blocks;

    // Nothing may sound; the model alone would pass a plug-in that never plays.
    bool silent = false;

    // The voices the first block starts, as slot and gain in the order they start, where the
    // scenario states them.
    std::vector<std::pair<int, float>> firstVoices;

    // The first block sounds before the first of its notes' offsets, where the scenario says so.
    // A note sounds from its block's first frame, and every sample has sound within its first 32
    // frames, so that from an offset of 32 on a plug-in that honoured offsets would play silence
    // first; the model alone would not tell, since it plays the same as the plug-in.
    bool soundsBeforeOffsets = false;

    static constexpr int maxBlockSize = 512;
};

std::vector<MidiScenario> midiScenarios();

// The scenario's first block as a host played it sounds before its notes' offsets, where the
// scenario says it must.
::testing::AssertionResult soundsBeforeOffsetsWhereStated (const MidiScenario& scenario, const juce::AudioBuffer<float>& firstBlock);

inline void PrintTo (const MidiScenario& scenario, std::ostream* os) { *os << scenario.name; }

// Appends quiet blocks of up to maxBlockSize frames for longer than the longest sample (the
// crash, 80111 frames), so that every voice has ended by the last.
void appendTail (std::vector<Block>& blocks);
} // namespace quintarelo::test
