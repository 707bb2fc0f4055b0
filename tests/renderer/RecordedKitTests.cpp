// Each drum of the kit struck once at full velocity, rendered through the built bundle at the
// rate it was recorded at: its 16-bit WAV and FLAC files hold its committed recording sample for
// sample, and its 24-bit ones the recording times 256, then silence. Both files are read without
// the renderer's code: the WAV files from their RIFF chunks, the FLAC files by flac.

#include "RendererRun.h"
#include "WavLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace quintarelo::test;

namespace
{
// A drum as the kit's manifest lists it: the slot, which a note's pitch class picks, and its file.
struct Drum
{
    int slot = 0;
    std::string file, name;
};

void PrintTo (const Drum& drum, std::ostream* os) { *os << drum.name; }

std::vector<Drum> drumsOfTheManifest()
{
    std::ifstream manifest (QUINTARELO_KIT_MANIFEST);
    std::vector<Drum> drums;

    for (std::string line; std::getline (manifest, line);)
    {
        Drum drum;

        if (! line.empty() && std::isdigit ((unsigned char) line.front()) != 0 && std::istringstream (line) >> drum.slot >> drum.file >> drum.name)
            drums.push_back (drum);
    }

    return drums;
}

struct Samples
{
    int sampleRate = 0, numChannels = 0;
    std::vector<int> interleaved;
};

std::vector<int> littleEndianIntegers (const char* bytes, size_t numBytes, int bits)
{
    std::vector<int> integers;
    const auto bytesPerSample = (size_t) bits / 8;

    for (size_t at = 0; at + bytesPerSample <= numBytes; at += bytesPerSample)
    {
        std::uint32_t value = 0;

        for (size_t byte = 0; byte < bytesPerSample; ++byte)
            value |= (std::uint32_t) (unsigned char) bytes[at + byte] << (8 * byte);

        const auto signBit = (std::uint32_t) 1 << (bits - 1);
        integers.push_back ((int) (value ^ signBit) - (int) signBit); // sign-extended
    }

    return integers;
}

// The integer samples of a PCM WAV file of the bits, read from its fmt and data chunks; none if it
// is anything else.
Samples readPcmWav (const juce::File& file, int bits)
{
    const auto bytes = bytesOf (file);
    const auto layout = readWavLayout (bytes.getData(), bytes.getSize());
    const auto* data = static_cast<const char*> (bytes.getData());
    Samples samples;

    for (const auto& chunk : layout.chunks)
    {
        if (chunk.id == "fmt " && readLittleEndian16 (data, chunk.offset) == 1 && readLittleEndian16 (data, chunk.offset + 14) == bits)
        {
            samples.numChannels = readLittleEndian16 (data, chunk.offset + 2);
            samples.sampleRate = (int) readLittleEndian32 (data, chunk.offset + 4);
        }
        else if (chunk.id == "data" && samples.numChannels > 0)
        {
            samples.interleaved = littleEndianIntegers (data + chunk.offset, chunk.size, bits);
        }
    }

    EXPECT_TRUE (layout.wellFormed && samples.numChannels > 0) << pathOf (file) << " is no " << bits << "-bit PCM WAV file";
    return samples;
}

juce::File writeFullVelocityNote (const juce::File& file, int slot)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::noteOn (1, 60 + slot, (juce::uint8) 127));
    track.addEvent (juce::MidiMessage::noteOff (1, 60 + slot).withTimeStamp (1));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    return writeMidiFile (file, midi, 0);
}

class RecordedDrum : public ::testing::TestWithParam<Drum>
{
};

TEST_P (RecordedDrum, AtFullVelocityIsItsRecordingInEveryIntegerFormat)
{
    const auto& drum = GetParam();
    const auto recording = readPcmWav (juce::File (QUINTARELO_KIT_MANIFEST).getSiblingFile (drum.file), 16);
    ASSERT_EQ (recording.numChannels, 2);
    const auto recordedFrames = recording.interleaved.size() / 2;
    ASSERT_GT (recordedFrames, 0u);

    ScratchFolder folder;
    const auto input = writeFullVelocityNote (folder.get ("note.mid"), drum.slot);
    // Time enough for the whole recording after the note-off, which comes a tick after the note.
    const auto tail = juce::String ((double) recordedFrames / recording.sampleRate + 0.1).toStdString();

    for (const int bits : { 16, 24 })
        for (const auto* extension : { ".wav", ".flac" })
        {
            SCOPED_TRACE (std::to_string (bits) + "-bit " + extension);
            const auto output = folder.get ("note" + juce::String (bits) + extension);
            const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", std::to_string (recording.sampleRate), "--bits",
                                            std::to_string (bits), "--tail", tail, pathOf (input), pathOf (output) });
            ASSERT_EQ (run.exitStatus, 0) << run.err;

            std::vector<int> rendered;

            if (output.hasFileExtension ("wav"))
            {
                const auto wav = readPcmWav (output, bits);
                EXPECT_EQ (wav.sampleRate, recording.sampleRate);
                EXPECT_EQ (wav.numChannels, 2);
                rendered = wav.interleaved;
            }
            else
            {
                const auto raw = folder.get ("note.raw");
                const auto decoded = runCommand ({ "flac", "--decode", "--silent", "--force", "--force-raw-format", "--endian=little",
                                                   "--sign=signed", "--output-name", pathOf (raw), pathOf (output) });
                ASSERT_EQ (decoded.exitStatus, 0) << decoded.err;
                const auto bytes = bytesOf (raw);
                rendered = littleEndianIntegers (static_cast<const char*> (bytes.getData()), bytes.getSize(), bits);
            }

            ASSERT_GE (rendered.size(), recording.interleaved.size());
            auto expected = recording.interleaved;

            for (auto& sample : expected)
                sample *= 1 << (bits - 16);

            expected.resize (rendered.size(), 0);
            const auto first = std::mismatch (rendered.begin(), rendered.end(), expected.begin());

            if (first.first != rendered.end())
            {
                size_t differing = 0;

                for (size_t i = 0; i < rendered.size(); ++i)
                    if (rendered[i] != expected[i])
                        ++differing;

                ADD_FAILURE() << differing << " samples differ, the first in frame " << std::distance (rendered.begin(), first.first) / 2 << " of "
                              << recordedFrames << " recorded: " << *first.first << " where " << *first.second << " was expected";
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Kit, RecordedDrum, ::testing::ValuesIn (drumsOfTheManifest()), [] (const auto& test) {
    return juce::String (test.param.name).replace ("-", "_").toStdString();
});
} // namespace
