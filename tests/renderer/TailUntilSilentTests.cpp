// Renders that play on past their last event until the instrument falls silent, in-process with
// an instrument that sounds exactly where a case says: each ends where its silence began, keeps
// the silence that sound follows, never ends before its least length, stops at its cap, and hands
// on every frame it keeps bit for bit, in blocks of any size. Then through the program, with a
// fixture instrument whose clicks fall just closer than the silence that ends a render, just as
// far apart, or without end.

#include "RenderBlocks.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
// Where an instrument sounds: runs of frames [start, end), each sample of them the frame's number
// plus one, the second channel negative, on the channels of the mask; or, where it is marked,
// -0.0 on both.
struct Sound
{
    juce::int64 start, end;
    bool negativeZero = false;
    int channels = 0b11;
};

struct TailCase
{
    std::string name;
    RenderLength length;
    std::vector<Sound> sounds;
    RenderEnd expected;
};

void PrintTo (const TailCase& c, std::ostream* os) { *os << c.name; }

float sampleAt (const std::vector<Sound>& sounds, juce::int64 frame, int channel)
{
    for (const auto& sound : sounds)
        if (frame >= sound.start && frame < sound.end && (sound.channels & (1 << channel)) != 0)
            return sound.negativeZero ? -0.0f : (channel == 0 ? 1.0f : -1.0f) * (float) (frame + 1);

    return 0.0f;
}

bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0; }

class TailUntilSilentRender : public ::testing::TestWithParam<TailCase>
{
};

TEST_P (TailUntilSilentRender, EndsWhereTheSilenceBeganAndHandsOnEveryFrameItKeeps)
{
    const auto& tailCase = GetParam();

    for (const auto blockEnds : { BlockEnds::atEvents, BlockEnds::fixed })
    {
        for (const int blockSize : { 1, 7, 64, 100, 4096 })
        {
            SCOPED_TRACE ((blockEnds == BlockEnds::fixed ? "fixed blocks of " : "blocks of at most ") + std::to_string (blockSize));
            juce::int64 played = 0;

            const auto play = [&] (juce::AudioBuffer<float>& block, const BlockEvents&) {
                for (int channel = 0; channel < block.getNumChannels(); ++channel)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (channel, i, sampleAt (tailCase.sounds, played + i, channel));

                played += block.getNumSamples();
            };

            std::vector<std::vector<float>> consumed (2);

            const auto consume = [&] (const juce::AudioBuffer<float>& block) {
                for (int channel = 0; channel < 2; ++channel)
                    consumed[(size_t) channel].insert (consumed[(size_t) channel].end(), block.getReadPointer (channel),
                                                       block.getReadPointer (channel) + block.getNumSamples());
            };

            const auto noEvents = [] (ScheduledEvent&) { return false; };
            const auto ended = renderBlocks (play, 2, noEvents, blockSize, blockEnds, tailCase.length, consume);

            EXPECT_EQ (ended.numFrames, tailCase.expected.numFrames);
            EXPECT_EQ (ended.fellSilent, tailCase.expected.fellSilent);
            EXPECT_LE (played, tailCase.length.mostFrames);
            ASSERT_EQ ((juce::int64) consumed[0].size(), tailCase.expected.numFrames);

            juce::int64 differing = 0;

            for (int channel = 0; channel < 2; ++channel)
                for (size_t frame = 0; frame < consumed[(size_t) channel].size(); ++frame)
                    differing += sameBits (consumed[(size_t) channel][frame], sampleAt (tailCase.sounds, (juce::int64) frame, channel)) ? 0 : 1;

            EXPECT_EQ (differing, 0) << "samples not as played";
        }
    }
}

// Lengths of at least 100 frames, at most 5000, and a silence of 50 frames that ends a render.
constexpr RenderLength untilSilent { 100, 5000, 50 };

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, TailUntilSilentRender, ::testing::Values (
    TailCase { "EndsWhereTheLastSoundEnds",            untilSilent, { { 0, 250 } },                 { 250, true } },
    TailCase { "KeepsAShorterSilenceThatSoundFollows", untilSilent, { { 0, 200 }, { 249, 300 } },   { 300, true } },
    TailCase { "EndsAtASilenceAsLongAsAsked",          untilSilent, { { 0, 200 }, { 250, 300 } },   { 200, true } },
    TailCase { "KeepsSilenceRightAfterTheLeastLength", untilSilent, { { 0, 10 }, { 120, 130 } },    { 130, true } },
    TailCase { "NeverEndsBeforeTheLeastLength",        untilSilent, { { 0, 30 } },                  { 100, true } },
    TailCase { "KeepsASilenceBeforeTheLeastLength",    RenderLength { 120, 5000, 50 }, { { 0, 10 }, { 80, 120 } }, { 120, true } },
    TailCase { "CountsOneChannelSoundingAsSound",      untilSilent, { { 0, 200 }, { 200, 300, false, 0b10 } }, { 300, true } },
    TailCase { "KeepsNegativeZeroAsPlayed",            untilSilent, { { 0, 200 }, { 200, 260, true } }, { 260, true } },
    TailCase { "EndsAtTheCapWhenNeverSilent",          untilSilent, { { 0, 9999 } },                { 5000, false } },
    TailCase { "KeepsTheSilenceThatReachesTheCap",     untilSilent, { { 0, 4980 } },                { 5000, false } },
    TailCase { "EndsBeforeAnythingWithNoLeastLength",  RenderLength { 0, 5000, 50 }, {},            { 0, true } },
    TailCase { "AFixedLengthIsKeptWhole",              RenderLength::fixed (402), { { 0, 10 } },    { 402, false } }),
    [] (const auto& test) { return test.param.name; });
// clang-format on

//==============================================================================
// One note to the click-train fixture at 8 kHz, where a silence of 0.1 s is 800 frames: its pitch
// sets the silence between clicks to 10 times its number, its velocity the number of clicks, 127
// for clicks without end.
struct ClickTrainCase
{
    std::string name;
    int pitch, velocity;
    std::vector<std::string> options;
    juce::int64 numFrames; // the file's, worked out from the clicks by hand
    std::string tail;      // as the summary gives it
};

void PrintTo (const ClickTrainCase& c, std::ostream* os) { *os << c.name; }

class ClickTrainRender : public ::testing::TestWithParam<ClickTrainCase>
{
};

TEST_P (ClickTrainRender, EndsAtTheFirstSilenceOfATenthOfASecondOrAtTheLongestTail)
{
    const auto& clickCase = GetParam();
    ScratchFolder folder;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, clickCase.pitch, (juce::uint8) clickCase.velocity));
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    const auto input = writeMidiFile (folder.get ("clicks.mid"), midi, 0);

    auto arguments = clickCase.options;
    arguments.insert (arguments.end(), { "--plugin", QUINTARELO_CLICK_TRAIN_BUNDLE, "--rate", "8000", "--bits", "32", pathOf (input), folder.path ("clicks.wav") });
    const auto run = runRenderer (arguments);
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_NE (run.out.find (", 32-bit float, " + clickCase.tail + "; "), std::string::npos) << run.out;

    const auto wav = readWav (folder.get ("clicks.wav"));
    ASSERT_EQ (wav.audio.getNumSamples(), clickCase.numFrames);
    const auto spacing = 10 * clickCase.pitch + 1;
    juce::int64 wrong = 0;

    for (int frame = 0; frame < wav.audio.getNumSamples(); ++frame)
    {
        const bool click = frame % spacing == 0 && (clickCase.velocity == 127 || frame / spacing < clickCase.velocity);

        for (int channel = 0; channel < 2; ++channel)
            wrong += wav.audio.getSample (channel, frame) == (click ? 0.5f : 0.0f) ? 0 : 1;
    }

    EXPECT_EQ (wrong, 0) << "samples that are not the clicks";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, ClickTrainRender, ::testing::Values (
    // Five clicks 791 frames apart: the file ends with the fifth.
    ClickTrainCase { "SilencesJustShorterThanATenthOfASecond", 79, 5, {},                 4 * 791 + 1, "until silent" },
    // 800 silent frames after the first click end the file there, where a note-on was played.
    ClickTrainCase { "SilencesOfATenthOfASecond",              80, 5, {},                 1,           "until silent" },
    ClickTrainCase { "ClicksWithoutEnd",                       10, 127, {},               60 * 8000,   "still sounding 60 s after the last event" },
    ClickTrainCase { "AFixedTailAfterTheLastEvent",            79, 5, { "--tail", "0.5" }, 4000,       "0.5 s tail" }),
    [] (const auto& test) { return test.param.name; });
// clang-format on
} // namespace
