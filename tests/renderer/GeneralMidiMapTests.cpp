// --map gm: channel 10's General MIDI percussion keys on the drums recorded from them and their
// kin on the nearest drum, every other note dropped and counted, bit for bit against the engine
// model playing the drum each key names here, by hand.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace quintarelo::test;

namespace
{
struct Key
{
    int key;
    const char* drum; // the resource of the drum it plays; none: dropped
};

// Every key of General MIDI's percussion map, 35 to 81, and one each side of it.
const Key keys[] = {
    { 34, nullptr },
    { 35, "bass_wav" },
    { 36, "bass_wav" },
    { 37, "sharestick_wav" },
    { 38, "sharedrum_wav" },
    { 39, "clap_wav" },
    { 40, "sharedrum_wav" },
    { 41, "floortom_wav" },
    { 42, "hihat_wav" },
    { 43, "floortom_wav" },
    { 44, "hihatfoot_wav" },
    { 45, "tom2_wav" },
    { 46, "hihatopen_wav" },
    { 47, "tom2_wav" },
    { 48, "tom1_wav" },
    { 49, "crash_wav" },
    { 50, "tom1_wav" },
    { 51, "ride_wav" },
    { 52, "crash_wav" },
    { 53, "ride_wav" },
    { 54, nullptr },
    { 55, "crash_wav" },
    { 56, nullptr },
    { 57, "crash_wav" },
    { 58, nullptr },
    { 59, "ride_wav" },
    { 60, nullptr },
    { 61, nullptr },
    { 62, nullptr },
    { 63, nullptr },
    { 64, nullptr },
    { 65, nullptr },
    { 66, nullptr },
    { 67, nullptr },
    { 68, nullptr },
    { 69, nullptr },
    { 70, nullptr },
    { 71, nullptr },
    { 72, nullptr },
    { 73, nullptr },
    { 74, nullptr },
    { 75, nullptr },
    { 76, nullptr },
    { 77, nullptr },
    { 78, nullptr },
    { 79, nullptr },
    { 80, nullptr },
    { 81, nullptr },
    { 82, nullptr },
};

// A note of the drum's slot, which its pitch class picks.
int noteOf (const char* drum)
{
    const auto slot = std::find_if (std::begin (slotResourceNames), std::end (slotResourceNames),
                                    [drum] (const char* name) { return std::strcmp (name, drum) == 0; });
    EXPECT_NE (slot, std::end (slotResourceNames)) << drum;
    return 36 + (int) (slot - std::begin (slotResourceNames));
}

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

        if (drum != nullptr)
            expected.push_back ({ frame, juce::MidiMessage::noteOn (10, noteOf (drum), (juce::uint8) 100) });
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
