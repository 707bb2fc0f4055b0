// The samples a render leaves in each format: 16 and 24 bits against the float render, with the
// summary line, and FLAC against the WAV file of its bits.

#include "BufferChecks.h"
#include "GrooveRender.h"
#include "RendererRun.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>

using namespace quintarelo::test;

namespace
{
// Whether the file holds more of the disk than its length needs: blocks set aside past its end.
bool holdsBlocksPastItsEnd (const juce::File& file)
{
    struct stat status = {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    const auto blockSize = (juce::int64) status.st_blksize;
    return (juce::int64) status.st_blocks * 512 > (status.st_size + blockSize - 1) / blockSize * blockSize;
}

float peakOf (const juce::AudioBuffer<float>& audio, int channel) { return audio.getMagnitude (channel, 0, audio.getNumSamples()); }
} // namespace

//==============================================================================
// 16 and 24 bits hold the float render to within a step of their resolution, and the summary line reports the file's length and peaks.
// The disk space set aside for a file as it is opened ends within it.
TEST (RenderedFile, IntegerFormatsHoldTheFloatRenderAndTheSummaryDescribesIt)
{
    ScratchFolder folder;
    ASSERT_EQ (runRenderer (renderArguments (folder, { "--bits", "32" })).exitStatus, 0);
    const auto reference = readWav (folder.get ("groove.wav"));
    const auto numFrames = framesUntilTheKitFallsSilent (folder.get ("groove.mid"), 44100);
    ASSERT_EQ (reference.audio.getNumSamples(), numFrames);
    const auto seconds = juce::String ((double) numFrames / 44100.0, 2).replace (".", "\\.").toStdString();

    for (const int bits : { 16, 24 })
    {
        SCOPED_TRACE (std::to_string (bits) + " bits");
        const auto run = runRenderer (renderArguments (folder, { "--bits", std::to_string (bits), "--force" }));
        ASSERT_EQ (run.exitStatus, 0) << run.err;

        const auto wav = readWav (folder.get ("groove.wav"));
        EXPECT_FALSE (holdsBlocksPastItsEnd (folder.get ("groove.wav")));
        EXPECT_EQ (wav.bits, bits);
        EXPECT_FALSE (wav.floatingPoint);
        ASSERT_EQ (wav.audio.getNumSamples(), reference.audio.getNumSamples());

        const auto step = 1.0f / (float) (1 << (bits - 1));
        auto difference = wav.audio;

        for (int channel = 0; channel < 2; ++channel)
            difference.addFrom (channel, 0, reference.audio, channel, 0, difference.getNumSamples(), -1.0f);

        EXPECT_LE (difference.getMagnitude (0, difference.getNumSamples()), step);
        EXPECT_GT (peakOf (wav.audio, 0), 0.1f);

        const auto decibels = [&] (int channel) { return juce::String (juce::Decibels::gainToDecibels (peakOf (reference.audio, channel)), 1).toStdString(); };
        const std::regex summary (std::regex_replace (folder.path ("groove.wav"), std::regex (R"([.^$|()\[\]{}*+?\\])"), R"(\$&)")
                                  + ": " + seconds + " s at 44100 Hz, " + std::to_string (bits) + "-bit, until silent; peak L " + decibels (0) + " dBFS, R "
                                  + decibels (1) + " dBFS; [0-9.]+x real time\n");
        EXPECT_TRUE (std::regex_match (run.out, summary)) << run.out;
        EXPECT_EQ (namesIn (folder.getFolder()), (std::vector<std::string> { "groove.mid", "groove.wav" }));
    }
}

// FLAC, named by the output's extension or asked for on standard output, decoded by the reference
// decoder into the samples of the WAV file of the same bits.
TEST (RenderedFile, FlacHoldsTheSamplesOfTheWavFileOfItsBits)
{
    ScratchFolder folder;

    for (const auto* bits : { "16", "24" })
    {
        SCOPED_TRACE (std::string (bits) + " bits");
        ASSERT_EQ (runRenderer (renderArguments (folder, { "--force", "--bits", bits })).exitStatus, 0);
        const auto wav = readWav (folder.get ("groove.wav"));

        auto toFile = renderArguments (folder, { "--force", "--bits", bits });
        toFile.back() = folder.path ("groove.flac");
        const auto run = runRenderer (toFile);
        ASSERT_EQ (run.exitStatus, 0) << run.err;
        EXPECT_NE (run.out.find (" s at 44100 Hz, " + std::string (bits) + "-bit FLAC, until silent; peak"), std::string::npos) << run.out;

        auto toStandardOutput = renderArguments (folder, { "--format", "flac", "--bits", bits });
        toStandardOutput.back() = "-";
        ASSERT_EQ (runRendererOnStreams (toStandardOutput, juce::File ("/dev/null"), folder.get ("piped.flac")).exitStatus, 0);

        for (const auto* flac : { "groove.flac", "piped.flac" })
        {
            SCOPED_TRACE (flac);
            const auto decoded = folder.get (juce::String (flac).replace (".flac", "-decoded.wav"));
            ASSERT_EQ (runCommand ({ "flac", "--decode", "--silent", "--force", "--output-name", pathOf (decoded), folder.path (flac) }).exitStatus, 0);
            const auto fromFlac = readWav (decoded);
            EXPECT_EQ (fromFlac.bits, std::stoi (bits));
            EXPECT_TRUE (sameBits (fromFlac.audio, wav.audio));
        }
    }
}
