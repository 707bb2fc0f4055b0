/*
 * Builds the list of MIDI scenarios and the helpers that change their form. midiScenarios passes
 * each scenario through one lambda, which appends the quiet tail before storing it. notesOf lays
 * blocks out on one time line and reblocked cuts that line again, so that the two together change
 * the block size without moving a note's frame. soundsBeforeOffsetsWhereStated checks a played
 * first block for the scenarios flagged for it.
 */
#include "MidiScenarios.h"

#include "BufferChecks.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace quintarelo::test
{
TimedMessage on (int channel, int note, int velocity, int offset)
{
    // The cast picks JUCE's overload that takes a velocity byte of 0 to 127; the other takes a
    // float of 0 to 1, and a plain int would be ambiguous between them.
    return { juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity), offset };
}

juce::MidiBuffer midiOf (const std::vector<TimedMessage>& messages)
{
    juce::MidiBuffer midi;

    for (const auto& m : messages)
        midi.addEvent (m.message, m.offset);

    return midi;
}

juce::int64 totalFramesOf (const std::vector<Block>& blocks)
{
    return std::accumulate (blocks.begin(), blocks.end(), (juce::int64) 0, [] (auto sum, const auto& b) { return sum + b.numFrames; });
}

std::vector<FrameNote> notesOf (const std::vector<Block>& blocks)
{
    std::vector<FrameNote> notes;
    juce::int64 start = 0;

    for (const auto& block : blocks)
    {
        for (const auto& m : block.messages)
            notes.push_back ({ start + m.offset, m.message });

        // Moves on only after the block's messages are placed: after blocks of 100 and 300 frames,
        // a message at offset 10 of the third block lands at frame 410.
        start += block.numFrames;
    }

    return notes;
}

std::vector<Block> reblocked (const std::vector<FrameNote>& notes, juce::int64 totalFrames, int blockSize)
{
    std::vector<Block> blocks;

    // A total of 1300 in blocks of 512 gives 512, 512 and 276 frames; blockSize must be positive,
    // since the loop steps by it.
    for (juce::int64 start = 0; start < totalFrames; start += blockSize)
        blocks.push_back ({ (int) std::min<juce::int64> (blockSize, totalFrames - start), {} });

    // Frame 600 in blocks of 512 goes to block 1 at offset 88. A note must lie before totalFrames,
    // since the index is not checked, and notes given in time order stay so within each block.
    for (const auto& note : notes)
        blocks[(size_t) (note.frame / blockSize)].messages.push_back ({ note.message, (int) (note.frame % blockSize) });

    return blocks;
}

void appendTail (std::vector<Block>& blocks)
{
    // 160 blocks of 512 frames come to 81920, 1809 more than the crash's 80111, so that even a
    // crash started in the last block before the tail ends inside it.
    for (int i = 0; i < 160; ++i)
        blocks.push_back ({ MidiScenario::maxBlockSize, {} });
}

// The gains of the velocities the scenarios name, (velocity × 1/127)² in 32-bit floats, written
// out rather than computed, so that a formula the plug-in and the model shared would still be
// caught.
constexpr float gainAt1 = 6.20001229e-05f, gainAt20 = 0.0248000491f, gainAt64 = 0.253952503f, gainAt80 = 0.396800786f,
                gainAt90 = 0.502201021f, gainAt100 = 0.620001197f;

namespace
{
// Every size from 1 to the largest once, in a shuffled order, then sizes at random, with a few
// MIDI messages of the kinds a keyboard sends at random frames of each block.
std::vector<Block> blocksOfEverySize (juce::int64 seed)
{
    using juce::MidiMessage;
    // The seed fixes every draw below, so their order matters: a draw added or moved changes the
    // blocks after it.
    juce::Random random (seed);

    std::vector<int> sizes (MidiScenario::maxBlockSize);
    std::iota (sizes.begin(), sizes.end(), 1);

    // A Fisher-Yates shuffle: each place from the last down swaps with a random one at or before
    // it, so that every size stays in the list exactly once.
    for (int i = (int) sizes.size() - 1; i > 0; --i)
        std::swap (sizes[(size_t) i], sizes[(size_t) random.nextInt (i + 1)]);

    for (int i = 0; i < 1000; ++i)
        sizes.push_back (1 + random.nextInt (MidiScenario::maxBlockSize));

    std::vector<Block> blocks;

    for (const auto size : sizes)
    {
        Block block { size, {} };

        // The draw less 2 runs from -2 to 3 and is raised to 0, so that on average half the blocks
        // stay empty and the others get 1, 2 or 3 messages.
        for (int n = std::max (0, random.nextInt (6) - 2); --n >= 0;)
        {
            const int channel = 1 + random.nextInt (16);
            const int note = random.nextInt (128);
            const int value = random.nextInt (128);
            const int kind = random.nextInt (10);
            // Of ten kinds seven are note-ons, two note-offs and one a controller from 1 to 100; a
            // note-on's value can be 0.
            const auto message = kind < 7   ? MidiMessage::noteOn (channel, note, (juce::uint8) value)
                                 : kind < 9 ? MidiMessage::noteOff (channel, note, (juce::uint8) value)
                                            : MidiMessage::controllerEvent (channel, 1 + note % 100, value);
            block.messages.push_back ({ message, random.nextInt (size) });
        }

        // In time order, as every host hands them on; those at one frame in the order they came.
        std::stable_sort (block.messages.begin(), block.messages.end(), [] (const auto& a, const auto& b) { return a.offset < b.offset; });
        blocks.push_back (std::move (block));
    }

    return blocks;
}
} // namespace

// Slots by note: 36 bass 0, 37 crash 1, 38 floor tom 2, 40 hi-hat foot 4, 42 ride 6, 45 tom 1 9,
// 47 clap 11, 49 crash 1, 59 clap 11.
std::vector<MidiScenario> midiScenarios()
{
    using juce::MidiMessage;
    constexpr int maxBlockSize = MidiScenario::maxBlockSize;
    std::vector<MidiScenario> scenarios;

    // clang-format off
    const auto add = [&scenarios] (std::string name, std::vector<Block> blocks, std::vector<std::pair<int, float>> firstVoices = {}, bool silent = false)
    {
        // The tail goes on here, on the lambda's own copy, so that no scenario added through it
        // can lack one.
        appendTail (blocks);
        scenarios.push_back ({ std::move (name), std::move (blocks), silent, std::move (firstVoices) });
    };
    // clang-format on

    add ("NothingIsSilence", { { maxBlockSize, {} } }, {}, true);
    add ("OneNote", { { maxBlockSize, { on (1, 36, 100) } } }, { { 0, gainAt100 } });
    add ("FullVelocityIsUnityGain", { { maxBlockSize, { on (1, 36, 127) } } }, { { 0, 1.0f } });
    add ("LowestVelocityLastChannelLate", { { maxBlockSize, { on (16, 49, 1, 500) } } }, { { 1, gainAt1 } });

    add ("FirstTenthAndLastChannel", { { maxBlockSize, { on (1, 38, 100), on (10, 38, 100), on (16, 38, 100) } } },
         { { 2, gainAt100 }, { 2, gainAt100 }, { 2, gainAt100 } });
    // The expected slot is the note modulo 12: 12 gives 0, 127 gives 7 and 59 gives 11.
    add ("NotesPlayTheirPitchClass", { { maxBlockSize, { on (1, 0, 127), on (1, 12, 127), on (1, 127, 127), on (1, 59, 90) } } },
         { { 0, 1.0f }, { 0, 1.0f }, { 7, 1.0f }, { 11, gainAt90 } });

    {
        std::vector<Block> blocks;

        for (int channel = 1; channel <= 16; ++channel)
            blocks.push_back ({ 256, { on (channel, 35 + channel, 8 * channel - 1) } });

        add ("EverySlotAndChannel", blocks);
    }

    {
        std::vector<Block> blocks;

        for (int note = 0; note < 128; ++note)
            blocks.push_back ({ 64, { on (1 + note % 16, note, 100) } });

        add ("EveryNoteNumber", blocks);
    }

    {
        std::vector<Block> blocks;

        // Starts at 1, since a note-on of velocity 0 counts as a note-off in MIDI; that case has
        // its own scenario below.
        for (int velocity = 1; velocity < 128; ++velocity)
            blocks.push_back ({ 32, { on (3, 48, velocity) } });

        add ("EveryVelocity", blocks);
    }

    add ("VelocityZeroStartsNothing", { { maxBlockSize, { on (1, 36, 0), on (10, 49, 0, 100), on (16, 127, 0, 511) } } }, {}, true);

    add ("OnlyNoteOnsSound",
         { { maxBlockSize,
             { { MidiMessage::noteOff (1, 36, (juce::uint8) 100), 0 },
               { MidiMessage::noteOff (10, 38), 5 },
               { MidiMessage::controllerEvent (1, 7, 100), 10 },
               { MidiMessage::programChange (2, 5), 20 },
               { MidiMessage::pitchWheel (3, 12000), 30 },
               { MidiMessage::channelPressureChange (4, 90), 40 },
               { MidiMessage::aftertouchChange (5, 38, 80), 50 },
               { MidiMessage::allNotesOff (6), 60 } } } },
         {},
         true);

    add ("NoteOffsStopNothing",
         { { 128, { on (1, 49, 127), on (2, 38, 100) } },
           { 128, { { MidiMessage::noteOff (1, 49, (juce::uint8) 64), 0 }, { MidiMessage::noteOff (2, 38), 5 } } },
           { 128, { { MidiMessage::allNotesOff (1), 0 }, { MidiMessage::allSoundOff (2), 1 } } } },
         { { 1, 1.0f }, { 2, gainAt100 } });

    // Each note sounds from the block's first frame, whatever its offset.
    add ("NotesAtOffsetsInTheBlock", { { maxBlockSize, { on (1, 36, 90, 32), on (2, 38, 80, 255), on (3, 42, 127, 511) } } },
         { { 0, gainAt90 }, { 2, gainAt80 }, { 6, 1.0f } });
    // Acts on the scenario added last, so it must follow that add directly. The lowest offset
    // there is 32, the least at which the check can tell.
    scenarios.back().soundsBeforeOffsets = true;

    // Voices start in the order of their events, which sets the order their frames are added in.
    add ("ChordInEventOrder", { { maxBlockSize, { on (1, 40, 20, 9), on (2, 37, 127, 9), on (3, 45, 64, 200) } } },
         { { 4, gainAt20 }, { 1, 1.0f }, { 9, gainAt64 } });

    // A repeated note on one channel is expected to add a voice, not restart the sounding one,
    // hence four entries for note 49.
    add ("StackedNotes",
         { { maxBlockSize,
             { on (1, 49, 127), on (1, 49, 127), on (1, 49, 127), on (1, 49, 127),
               on (1, 36, 127, 3), on (2, 36, 127, 3), on (3, 38, 127, 3), on (4, 59, 127, 3) } } },
         { { 1, 1.0f }, { 1, 1.0f }, { 1, 1.0f }, { 1, 1.0f }, { 0, 1.0f }, { 0, 1.0f }, { 2, 1.0f }, { 11, 1.0f } });

    add ("NotesWhileOthersSound",
         { { 100, { on (1, 49, 127) } },
           { 300, {} },
           { maxBlockSize, { on (5, 36, 100, 10) } },
           { 1, { on (16, 40, 60) } },
           { 511, { on (1, 49, 64, 200), on (9, 46, 110, 510) } },
           { 2, { on (2, 42, 30, 1) } } });

    {
        std::vector<Block> blocks { { 1, { on (10, 49, 127) } } };

        // The six sizes come to 1428 frames; with the first block the 201 make 47133, so the
        // 80111-frame crash crosses all of them and ends in the tail.
        for (int i = 0; i < 200; ++i)
            blocks.push_back ({ std::array<int, 6> { 1, 7, 64, 511, 512, 333 }[(size_t) i % 6], {} });

        add ("CrashAcrossBlockBoundaries", blocks);
    }

    add ("BlocksOfEverySize", blocksOfEverySize (20240611));
    return scenarios;
}

::testing::AssertionResult soundsBeforeOffsetsWhereStated (const MidiScenario& scenario, const juce::AudioBuffer<float>& firstBlock)
{
    if (! scenario.soundsBeforeOffsets)
        return ::testing::AssertionSuccess();

    int firstOffset = firstBlock.getNumSamples();

    for (const auto& m : scenario.blocks.front().messages)
        if (m.message.isNoteOn())
            firstOffset = std::min (firstOffset, m.offset);

    // A view of the first firstOffset frames, with no samples copied. The constructor takes
    // pointers to non-const samples, hence the cast; the view is const, so nothing is written
    // through it.
    const juce::AudioBuffer<float> beforeOffset (const_cast<float* const*> (firstBlock.getArrayOfReadPointers()), firstBlock.getNumChannels(), firstOffset);

    if (isSilent (beforeOffset))
        return ::testing::AssertionFailure() << "silent up to frame " << firstOffset << ", the first note's offset";

    return ::testing::AssertionSuccess();
}
} // namespace quintarelo::test
