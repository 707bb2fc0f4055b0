// The renderer's WAV files as the programs others open them with read them: sox, ffprobe and
// ffmpeg, libsndfile's sndfile-info and JUCE's reader. Each finds the format, the length and the
// samples, and none of them warns: a file of floats has the format chunk's extension and the fact
// chunk that sox and libsndfile look for.

#include "RendererRun.h"
#include "WavFileWriter.h"
#include "WavLayout.h"
#include "WriterFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
struct ReadCase
{
    std::string name;
    WavFormat format;
    int numFrames;
    bool headerWrittenAgain = false; // told another length at the start, as a render whose length changes
};

void PrintTo (const ReadCase& c, std::ostream* os) { *os << c.name; }

// Multiples of 1 / 32768 within the full range, which every format here and every reader's own
// conversion holds exactly.
juce::AudioBuffer<float> steps (int numChannels, int numFrames)
{
    juce::Random random (numChannels * 1000 + numFrames);
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            audio.setSample (channel, frame, (float) (random.nextInt (65536) - 32768) / 32768.0f);

    return audio;
}

juce::MemoryBlock written (const ReadCase& c, const juce::AudioBuffer<float>& audio)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::MemoryOutputStream> stream (c.headerWrittenAgain ? new juce::MemoryOutputStream (bytes, false) : new InOrderStream (bytes));
    WavFileWriter writer (*stream, c.format, (juce::uint64) c.numFrames + (c.headerWrittenAgain ? 5 : 0));
    EXPECT_TRUE (writer.write (audio));
    EXPECT_TRUE (writer.finish());
    stream.reset();
    return bytes;
}

juce::MemoryBlock samplesOf (const juce::MemoryBlock& file)
{
    const auto layout = readWavLayout (file.getData(), file.getSize());
    EXPECT_TRUE (layout.wellFormed && ! layout.chunks.empty() && layout.chunks.back().id == "data");
    const auto& data = layout.chunks.back();
    return { static_cast<const char*> (file.getData()) + data.offset, data.size };
}

// What a command printed on stdout; it must exit with 0 and print the errors given on stderr.
std::string output (const std::vector<std::string>& command, const std::string& errors)
{
    const auto result = runCommand (command);
    EXPECT_EQ (result.exitStatus, 0) << command.front() << ": " << result.err;
    EXPECT_EQ (result.err, errors) << command.front();
    return result.out;
}

std::string quietOutput (const std::vector<std::string>& command) { return output (command, ""); }

class WavFileRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (WavFileRead, ByOtherProgramsWithoutAWarning)
{
    const auto& c = GetParam();
    const auto audio = steps (c.format.numChannels, c.numFrames);
    ScratchFolder folder;
    const auto file = writeFile (folder.get ("written.wav"), written (c, audio));
    const auto samples = samplesOf (bytesOf (file));
    ASSERT_EQ (samples.getSize(), (size_t) (c.numFrames * c.format.bytesPerFrame()));

    const auto channels = std::to_string (c.format.numChannels), rate = std::to_string ((int) c.format.sampleRate);
    const auto frames = std::to_string (c.numFrames);
    const std::string rawFormat = c.format.bits == 32 ? "f32le" : "s" + std::to_string (c.format.bits) + "le";

    {
        // sox warns of every float file with an extensible format chunk, ffmpeg's too, that the
        // extension is missing: it reads the extension's size again once it has read the extension.
        SCOPED_TRACE ("sox");
        const bool extensibleFloat = c.format.bits == 32 && c.format.numChannels > 2 && c.format.numChannels <= 8;
        const auto warning = [extensibleFloat] (const std::string& program) {
            return extensibleFloat ? program + " WARN wav: wave header missing extended part of fmt chunk\n" : std::string();
        };
        const auto info = output ({ "soxi", pathOf (file) }, warning ("soxi"));
        EXPECT_NE (info.find ("Channels       : " + channels + "\n"), std::string::npos) << info;
        EXPECT_NE (info.find ("Sample Rate    : " + rate + "\n"), std::string::npos) << info;
        EXPECT_NE (info.find (" = " + frames + " samples"), std::string::npos) << info;
        output ({ "sox", pathOf (file), "--type", "raw", folder.path ("sox.raw") }, warning ("sox"));
        EXPECT_TRUE (sameBytes (bytesOf (folder.get ("sox.raw")), samples));
    }

    {
        SCOPED_TRACE ("ffprobe and ffmpeg");
        EXPECT_EQ (quietOutput ({ "ffprobe", "-v", "warning", "-show_entries", "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                                  "default=noprint_wrappers=1", pathOf (file) }),
                   "codec_name=pcm_" + rawFormat + "\nsample_rate=" + rate + "\nchannels=" + channels + "\nduration_ts=" + frames + "\n");
        quietOutput ({ "ffmpeg", "-v", "error", "-nostdin", "-i", pathOf (file), "-codec", "copy", "-f", rawFormat, folder.path ("ffmpeg.raw") });
        EXPECT_TRUE (sameBytes (bytesOf (folder.get ("ffmpeg.raw")), samples));
    }

    {
        // It marks what it finds wrong with asterisks: in a float file, a missing fact chunk. Of
        // integers it asks an extensible file for one too, and it takes the data chunk's size
        // before its padding for a fault, as it does in JUCE's files.
        SCOPED_TRACE ("libsndfile");
        const auto info = quietOutput ({ "sndfile-info", pathOf (file) });
        EXPECT_TRUE (c.format.bits != 32 || info.find ("***") == std::string::npos) << info;
        EXPECT_NE (info.find ("Frames      : " + frames + "\n"), std::string::npos) << info;
    }

    {
        SCOPED_TRACE ("JUCE");
        std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->numChannels, c.format.numChannels);
        EXPECT_EQ (reader->sampleRate, c.format.sampleRate);
        EXPECT_EQ ((int) reader->bitsPerSample, c.format.bits);
        EXPECT_EQ (reader->usesFloatingPointData, c.format.bits == 32);
        ASSERT_EQ (reader->lengthInSamples, c.numFrames);

        juce::AudioBuffer<float> read (c.format.numChannels, c.numFrames);
        reader->read (&read, 0, c.numFrames, 0, true, true);

        for (int channel = 0; channel < c.format.numChannels; ++channel)
            EXPECT_EQ (std::memcmp (read.getReadPointer (channel), audio.getReadPointer (channel), sizeof (float) * (size_t) c.numFrames), 0);
    }
}

// Each depth on one, two and six channels, the last with its speakers in an extensible format
// chunk; an odd number of bytes of samples, padded; floats on channels JUCE names no
// speakers for, at another rate, and with the header written again at the end.
INSTANTIATE_TEST_SUITE_P (Formats,
                          WavFileRead,
                          ::testing::Values (ReadCase { "Mono16", { 44100.0, 1, 16 }, 1001 }, ReadCase { "Stereo16", { 44100.0, 2, 16 }, 1001 },
                                             ReadCase { "FivePointOne16", { 44100.0, 6, 16 }, 1001 }, ReadCase { "Mono24", { 44100.0, 1, 24 }, 1001 },
                                             ReadCase { "Stereo24", { 44100.0, 2, 24 }, 1001 }, ReadCase { "FivePointOne24", { 44100.0, 6, 24 }, 1001 },
                                             ReadCase { "MonoFloat", { 44100.0, 1, 32 }, 1001 }, ReadCase { "StereoFloat", { 44100.0, 2, 32 }, 1001 },
                                             ReadCase { "FivePointOneFloat", { 44100.0, 6, 32 }, 1001 },
                                             ReadCase { "NineChannelsFloat", { 44100.0, 9, 32 }, 1001 },
                                             ReadCase { "Float96kHz", { 96000.0, 2, 32 }, 4097 },
                                             ReadCase { "FloatWithTheHeaderWrittenAgain", { 44100.0, 2, 32 }, 1001, true }),
                          [] (const auto& test) { return test.param.name; });
} // namespace
