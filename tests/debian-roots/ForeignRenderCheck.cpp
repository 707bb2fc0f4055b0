// Checks a render made elsewhere, by an installed renderer and bundle, against the engine model:
//   quintarelo_foreign_render_check write-groove OUT.mid
//   quintarelo_foreign_render_check compare IN.wav
// The WAV must be what "quintarelo-render --bits 32" (44 100 Hz, blocks of 512, 2 s of tail)
// wrote for that groove. Exit status 0 when every sample has the model's bits.

#include "BufferChecks.h"
#include "DrumEngineModel.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <iostream>

namespace
{
constexpr int sampleRate = 44100;
constexpr int blockSize = 512;
constexpr double tailSeconds = 2.0;
constexpr int ticksPerBeat = 960; // at 120 bpm, 1920 ticks a second
constexpr int noteLength = 240;   // ticks from each note-on to its note-off

// All twelve drums, soft and loud, stacked, on several channels, and across block boundaries.
struct Hit
{
    int tick, channel, note, velocity;
};

const Hit groove[] = {
    { 0, 10, 36, 127 },
    { 0, 10, 40, 90 },
    { 240, 10, 42, 60 },
    { 480, 10, 38, 110 },
    { 480, 10, 37, 40 },
    { 720, 10, 44, 70 },
    { 960, 1, 48, 127 },
    { 960, 1, 48, 127 },
    { 1200, 2, 45, 100 },
    { 1440, 16, 41, 100 },
    { 1680, 10, 46, 80 },
    { 1920, 10, 49, 127 },
    { 1921, 10, 51, 64 },
    { 2400, 10, 47, 100 },
    { 2879, 3, 127, 1 },
    { 3000, 10, 60, 100 },
};

juce::int64 frameOf (int tick) { return std::llround (tick / 1920.0 * sampleRate); }

// The renderer plays on to the last note-off, then the tail.
juce::int64 framesRendered()
{
    int lastTick = 0;

    for (const auto& hit : groove)
        lastTick = std::max (lastTick, hit.tick + noteLength);

    return frameOf (lastTick) + (juce::int64) (tailSeconds * sampleRate);
}

int writeGroove (const juce::File& file)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000).withTimeStamp (0));

    for (const auto& hit : groove)
    {
        track.addEvent (juce::MidiMessage::noteOn (hit.channel, hit.note, (juce::uint8) hit.velocity).withTimeStamp (hit.tick));
        track.addEvent (juce::MidiMessage::noteOff (hit.channel, hit.note).withTimeStamp (hit.tick + noteLength));
    }

    track.updateMatchedPairs();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);

    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! midi.writeTo (out, 0))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}

// Every note of the groove at its frame.
std::vector<quintarelo::test::FrameNote> grooveNotes()
{
    std::vector<quintarelo::test::FrameNote> notes;

    for (const auto& hit : groove)
        notes.push_back ({ frameOf (hit.tick), juce::MidiMessage::noteOn (hit.channel, hit.note, (juce::uint8) hit.velocity) });

    return notes;
}

int compare (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::cerr << "cannot read " << file.getFullPathName() << " as a WAV file\n";
        return 1;
    }

    if (! reader->usesFloatingPointData || reader->bitsPerSample != 32 || (int) reader->sampleRate != sampleRate
        || reader->numChannels != 2)
    {
        std::cerr << "expected a 32-bit float stereo WAV file at " << sampleRate << " Hz\n";
        return 1;
    }

    const auto expected = quintarelo::test::playModelInBlocks (grooveNotes(), framesRendered(), blockSize);
    juce::AudioBuffer<float> rendered (2, (int) reader->lengthInSamples);
    reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);

    if (const auto same = quintarelo::test::sameBits (rendered, expected); ! same)
    {
        std::cerr << "the render differs from the engine model: " << same.message() << "\n";
        return 1;
    }

    std::cout << expected.getNumSamples() << " frames, bit for bit the engine model's\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "write-groove") == 0)
        return writeGroove (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    if (argc == 3 && std::strcmp (argv[1], "compare") == 0)
        return compare (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    std::cerr << "usage: quintarelo_foreign_render_check write-groove OUT.mid | compare IN.wav\n";
    return 2;
}
