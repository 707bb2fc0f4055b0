// --map gm: channel 10's General MIDI percussion keys on the drums recorded from them and their
// kin on the nearest drum, every other note dropped and counted, bit for bit against the engine
// model playing the drum each key names here, by hand.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;

namespace
{
// The kit's slots, as a note's pitch class picks them.
enum Slot
{
    bass,
    crash,
    floorTom,
    hiHat,
    hiHatFoot,
    hiHatOpen,
    ride,
    snare,
    sideStick,
    tom1,
    tom2,
    clap
};

struct Key
{
    int key;
    std::optional<Slot> drum; // none: dropped
};

// Every key of General MIDI's percussion map, 35 to 81, and one each side of it.
const Key keys[] = {
    { 34, {} },
    { 35, bass },
    { 36, bass },
    { 37, sideStick },
    { 38, snare },
    { 39, clap },
    { 40, snare },
    { 41, floorTom },
    { 42, hiHat },
    { 43, floorTom },
    { 44, hiHatFoot },
    { 45, tom2 },
    { 46, hiHatOpen },
    { 47, tom2 },
    { 48, tom1 },
    { 49, crash },
    { 50, tom1 },
    { 51, ride },
    { 52, crash },
    { 53, ride },
    { 54, {} },
    { 55, crash },
    { 56, {} },
    { 57, crash },
    { 58, {} },
    { 59, ride },
    { 60, {} },
    { 61, {} },
    { 62, {} },
    { 63, {} },
    { 64, {} },
    { 65, {} },
    { 66, {} },
    { 67, {} },
    { 68, {} },
    { 69, {} },
    { 70, {} },
    { 71, {} },
    { 72, {} },
    { 73, {} },
    { 74, {} },
    { 75, {} },
    { 76, {} },
    { 77, {} },
    { 78, {} },
    { 79, {} },
    { 80, {} },
    { 81, {} },
    { 82, {} },
};

constexpr int sampleRate = 44100;
constexpr int framesApart = 4410; // each note on a frame of its own, 0.1 s apart
} // namespace

TEST (GeneralMidiMap, PlaysEachPercussionKeyOnItsDrumAndDropsTheRest)
{
    juce::MidiMessageSequence track;
    std::vector<FrameNote> expected;
    int dropped = 0;
    juce::int64 frame = 0;

    // At 120 bpm and 480 ticks a beat, 4410 frames are 96 ticks.
    const auto hit = [&] (int channel, int key, int velocity) { track.addEvent (juce::MidiMessage::noteOn (channel, key, (juce::uint8) velocity).withTimeStamp ((double) frame / framesApart * 96.0)); };

    for (const auto& [key, drum] : keys)
    {
        hit (10, key, 100);
        track.addEvent (juce::MidiMessage::noteOff (10, key).withTimeStamp ((double) frame / framesApart * 96.0 + 48.0));

        if (drum)
            expected.push_back ({ frame, juce::MidiMessage::noteOn (10, 36 + *drum, (juce::uint8) 100) });
        else
            ++dropped;

        frame += framesApart;
    }

    // A General MIDI file's other channels are melodic instruments, not drums.
    for (const auto channel : { 1, 9, 11, 16 })
    {
        hit (channel, 38, 90);
        ++dropped;
        frame += framesApart;
    }

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);

    ScratchFolder folder;
    const auto input = writeMidiFile (folder.get ("gm.mid"), midi, 0);
    const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--map", "gm", "--bits", "32", "--tail", "2", pathOf (input),
                                    folder.path ("gm.wav") });
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_NE (run.out.find ("; " + std::to_string (dropped) + " notes dropped by --map gm; "), std::string::npos) << run.out;

    const auto wav = readWav (folder.get ("gm.wav"));
    EXPECT_TRUE (sameBits (wav.audio, playModelAtTheirFrames (expected, wav.audio.getNumSamples())));
}
