// What the renderer writes, read back from its 32-bit float WAV file, against the engine model:
// every note sounding from its own frame, or with --fixed-blocks from the first frame of the
// block it falls in.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quintarelo::test;

namespace
{
struct Rendered
{
    RunResult run;
    DecodedWav wav;
};

struct RenderCase
{
    int sampleRate, blockSize;
    bool fixedBlocks;
};

void PrintTo (const RenderCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, " << (c.fixedBlocks ? "fixed blocks of " : "blocks of at most ") << c.blockSize;
}

// Without a tail, the render plays on until the instrument falls silent.
Rendered renderToFloat (const juce::File& midiFile, const RenderCase& render, std::optional<double> tailSeconds)
{
    const auto wavFile = midiFile.withFileExtension ("wav");
    std::vector<std::string> arguments { "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", std::to_string (render.sampleRate), "--block",
                                         std::to_string (render.blockSize), "--bits", "32", pathOf (midiFile), pathOf (wavFile) };

    if (render.fixedBlocks)
        arguments.insert (arguments.begin(), "--fixed-blocks");

    if (tailSeconds)
        arguments.insert (arguments.begin(), { "--tail", juce::String (*tailSeconds).toStdString() });

    auto run = runRenderer (arguments);
    return { std::move (run), readWav (wavFile) };
}

// What the model plays for the case.
juce::AudioBuffer<float> playedByTheModel (const std::vector<FrameNote>& notes, juce::int64 totalFrames, const RenderCase& render)
{
    return render.fixedBlocks ? playModelInBlocks (notes, totalFrames, render.blockSize) : playModelAtTheirFrames (notes, totalFrames);
}

juce::MidiMessage noteOn (int channel, int note, int velocity, double tick)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity).withTimeStamp (tick);
}

juce::MidiMessage noteOff (int channel, int note, double tick)
{
    return juce::MidiMessage::noteOff (channel, note).withTimeStamp (tick);
}

juce::MidiMessage tempo (double beatsPerMinute, double tick)
{
    return juce::MidiMessage::tempoMetaEvent (juce::roundToInt (60.0e6 / beatsPerMinute)).withTimeStamp (tick);
}

juce::int64 framesOf (double seconds, int sampleRate) { return (juce::int64) std::llround (seconds * sampleRate); }

// A format 0 file of the one track at 960 ticks per beat: 1/1920 s a tick at 120 bpm.
juce::File writeOneTrack (const juce::File& file, const juce::MidiMessageSequence& track)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    return writeMidiFile (file, midi, 0);
}

//==============================================================================
class RenderThroughTheBundle : public ::testing::TestWithParam<RenderCase>
{
protected:
    ScratchFolder folder;
};

// One track at 120 bpm and 960 ticks per beat (1/1920 s a tick): notes alone, stacked, across
// block boundaries and on several channels, among note-offs and controllers that start nothing.
TEST_P (RenderThroughTheBundle, WritesExactlyWhatTheEngineModelPlays)
{
    const auto sampleRate = GetParam().sampleRate;
    // clang-format off
    const struct
    {
        int tick, channel, note, velocity;
    } hits[] = { { 0, 1, 36, 100 },   { 100, 10, 49, 127 }, { 100, 10, 38, 64 }, { 960, 2, 42, 1 },
                 { 961, 16, 47, 90 }, { 2000, 3, 127, 80 }, { 2000, 3, 127, 80 }, { 3839, 10, 46, 120 },
                 { 3840, 10, 45, 120 }, { 6000, 5, 41, 70 } };
    // clang-format on

    juce::MidiMessageSequence track;
    track.addEvent (tempo (120.0, 0));
    std::vector<FrameNote> expected;

    for (const auto& hit : hits)
    {
        const auto on = noteOn (hit.channel, hit.note, hit.velocity, hit.tick);
        track.addEvent (on);
        track.addEvent (noteOff (hit.channel, hit.note, hit.tick + 240));
        expected.push_back ({ framesOf (hit.tick / 1920.0, sampleRate), on });
    }

    track.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100).withTimeStamp (500));

    const auto rendered = renderToFloat (writeOneTrack (folder.get ("notes.mid"), track), GetParam(), 2.0);
    ASSERT_EQ (rendered.run.exitStatus, 0) << rendered.run.err;
    EXPECT_EQ (rendered.run.err, "") << "nothing on stderr when it is not a terminal";

    EXPECT_TRUE (rendered.wav.floatingPoint);
    EXPECT_EQ (rendered.wav.bits, 32);
    EXPECT_EQ (rendered.wav.sampleRate, sampleRate);

    // The last event is the note-off at tick 6240; two seconds of tail follow it.
    const auto totalFrames = framesOf (6240 / 1920.0, sampleRate) + 2 * sampleRate;
    EXPECT_TRUE (sameBits (rendered.wav.audio, playedByTheModel (expected, totalFrames, GetParam())));
}

// More notes on one tick than the renderer hands on in one call (1,024), amid others: those that
// go first, in calls of no frames, still sound from their block's first frame with fixed blocks,
// and from their own frame otherwise, in order, at velocities that make every voice's level its
// own.
TEST_P (RenderThroughTheBundle, ACrowdedTickSoundsAsItsBlockPlaysIt)
{
    const auto sampleRate = GetParam().sampleRate;
    juce::MidiMessageSequence track;
    std::vector<FrameNote> expected;

    const auto hit = [&] (int note, int velocity, int tick) {
        const auto on = noteOn (10, note, velocity, tick);
        track.addEvent (on);
        expected.push_back ({ framesOf (tick / 1920.0, sampleRate), on });
    };

    hit (36, 100, 0);
    hit (38, 90, 201);

    for (int i = 0; i < 1100; ++i)
        hit (42 + 12 * (i % 2), 1 + i % 127, 205);

    hit (49, 120, 206);

    const auto rendered = renderToFloat (writeOneTrack (folder.get ("crowd.mid"), track), GetParam(), 0.5);
    ASSERT_EQ (rendered.run.exitStatus, 0) << rendered.run.err;

    const auto totalFrames = framesOf (206 / 1920.0 + 0.5, sampleRate);
    EXPECT_TRUE (sameBits (rendered.wav.audio, playedByTheModel (expected, totalFrames, GetParam())));
}

INSTANTIATE_TEST_SUITE_P (Rates,
                          RenderThroughTheBundle,
                          ::testing::Values (RenderCase { 44100, 512, true }, RenderCase { 48000, 512, true }, RenderCase { 48000, 100, true },
                                             RenderCase { 44100, 4096, true }, RenderCase { 44100, 512, false }, RenderCase { 48000, 1, false },
                                             RenderCase { 48000, 100, false }, RenderCase { 96000, 4096, false }),
                          [] (const auto& test) {
                              return std::string (test.param.fixedBlocks ? "Fixed" : "AtEvents") + std::to_string (test.param.sampleRate) + "Hz_"
                                     + std::to_string (test.param.blockSize);
                          });

// Two tracks at 480 ticks per beat; the tempo track goes 120, 60, then 240 bpm, so each note's
// time in seconds (worked out by hand) puts it in a block of its own that a renderer ignoring the
// tempo changes or one of the tracks would miss. Without --tail the render lasts until the last
// drum, the crash at 3.25 s, has ended: at every rate, however its blocks fall.
TEST_P (RenderThroughTheBundle, NotesOfTwoTracksLandInTheirBlocksAcrossTempoChanges)
{
    const auto sampleRate = GetParam().sampleRate;

    juce::MidiMessageSequence tempoTrack, drumTrack;
    tempoTrack.addEvent (tempo (120.0, 0));    // ticks 0 to 960: 1 s
    tempoTrack.addEvent (tempo (60.0, 960));   // ticks 960 to 1920: 2 s
    tempoTrack.addEvent (tempo (240.0, 1920)); // from 3 s, 1/1920 s a tick

    // clang-format off
    const struct
    {
        juce::MidiMessageSequence& track;
        int tick;
        double seconds;
        int note;
    } hits[] = { { drumTrack, 240, 0.25, 36 }, { drumTrack, 1200, 1.5, 38 }, { tempoTrack, 1440, 2.0, 42 },
                 { tempoTrack, 2400, 3.25, 47 }, { drumTrack, 2400, 3.25, 49 } };   // merged in track order

    std::vector<FrameNote> expected;
    // clang-format on

    for (const auto& hit : hits)
    {
        hit.track.addEvent (noteOn (10, hit.note, 110, hit.tick));
        expected.push_back ({ framesOf (hit.seconds, sampleRate), noteOn (10, hit.note, 110, hit.tick) });
    }

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (tempoTrack);
    midi.addTrack (drumTrack);
    const auto file = writeMidiFile (folder.get ("tempo.mid"), midi, 1);

    const auto rendered = renderToFloat (file, GetParam(), std::nullopt);
    ASSERT_EQ (rendered.run.exitStatus, 0) << rendered.run.err;

    // The last notes, and the tracks' ends, are at 3.25 s: a note is played on the last frame.
    const auto totalFrames = framesUntilSilent (expected, framesOf (3.25, sampleRate) + 1, GetParam().fixedBlocks ? GetParam().blockSize : 1);
    EXPECT_TRUE (sameBits (rendered.wav.audio, playedByTheModel (expected, totalFrames, GetParam())));
    EXPECT_NE (rendered.run.out.find (", 32-bit float, until silent; "), std::string::npos) << rendered.run.out;
}

//==============================================================================
// Without --tail, at 22.05 kHz, where the kit plays at half speed: the file lasts until the drum
// that sounds longest has played its recording's last sound, and every event is inside it. One
// track at 120 bpm and 960 ticks per beat, each tick a multiple of 64, so on a frame.
struct DefaultTailCase
{
    std::string name;
    std::vector<std::pair<int, int>> hits; // tick, note; each note off 256 ticks later
    int lastTick;                          // of a last note-off, or with endOfTrack of the track's end
    bool endOfTrack;
};

void PrintTo (const DefaultTailCase& c, std::ostream* os) { *os << c.name; }

class DefaultTail : public ::testing::TestWithParam<DefaultTailCase>
{
};

TEST_P (DefaultTail, LastsUntilTheLastDrumHasEnded)
{
    constexpr int sampleRate = 22050;
    const auto& tailCase = GetParam();
    const auto frameOf = [] (int tick) { return framesOf (tick / 1920.0, sampleRate); };

    juce::MidiMessageSequence track;
    std::vector<FrameNote> notes;

    for (const auto& [tick, note] : tailCase.hits)
    {
        track.addEvent (noteOn (10, note, 127, tick));
        track.addEvent (noteOff (10, note, tick + 256));
        notes.push_back ({ frameOf (tick), noteOn (10, note, 127, tick) });
    }

    if (tailCase.endOfTrack)
        track.addEvent (juce::MidiMessage::endOfTrack().withTimeStamp (tailCase.lastTick));
    else if (tailCase.lastTick > 0)
        track.addEvent (noteOff (10, 60, tailCase.lastTick));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    ScratchFolder folder;
    const auto rendered = renderToFloat (writeMidiFile (folder.get ("tail.mid"), midi, 0), { sampleRate, 512, false }, std::nullopt);
    ASSERT_EQ (rendered.run.exitStatus, 0) << rendered.run.err;

    // A note-off on the last frame is inside the file; a track's end is where it ends.
    const auto leastFrames = tailCase.lastTick == 0 ? 0 : frameOf (tailCase.lastTick) + (tailCase.endOfTrack ? 0 : 1);
    const auto totalFrames = framesUntilSilent (notes, leastFrames);
    EXPECT_TRUE (sameBits (rendered.wav.audio, playModelAtTheirFrames (notes, totalFrames)));
}

// The crash (note 49) sounds 3.63 s at this rate, the ride (54) 1.82 s, the bass (36) 0.56 s.
// clang-format off
INSTANTIATE_TEST_SUITE_P (At22050Hz, DefaultTail, ::testing::Values (
    DefaultTailCase { "TheCrashEndsWhereItsRecordingDoes",     { { 0, 49 } },                         256,   false },
    DefaultTailCase { "TheDrumThatEndsLastEndsTheFile",        { { 0, 49 }, { 3840, 54 }, { 5120, 36 } }, 5376, false },
    DefaultTailCase { "ANoteOffLongAfterTheSoundIsInside",     { { 0, 49 } },                         19200, false },
    DefaultTailCase { "ATrackThatEndsLaterStillEndsTheFile",   { { 0, 49 } },                         23040, true },
    DefaultTailCase { "NothingToPlayIsNoFrames",               {},                                    0,     true }),
    [] (const auto& test) { return test.param.name; });
// clang-format on
} // namespace
