// The files a successful render leaves: the WAV in each sample format, the summary line, the
// picture with and without fonts, replacing with --force, each on the disk before the summary,
// and nothing at all after an interrupt, even one that cannot be caught.

#include "BufferChecks.h"
#include "RendererRun.h"
#include "SyscallTrace.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/stat.h>

using namespace quintarelo::test;

namespace
{
// A bar of sixteenth notes over the whole kit at 120 bpm: 2 s of hits, then the tail, on until
// the kit falls silent unless a --tail is given.
juce::File writeGroove (const juce::File& file)
{
    juce::MidiMessageSequence track;

    for (int i = 0; i < 16; ++i)
        track.addEvent (juce::MidiMessage::noteOn (10, 36 + i % 12, (juce::uint8) (60 + 4 * i)).withTimeStamp (120.0 * i));

    track.addEvent (juce::MidiMessage::noteOff (10, 36).withTimeStamp (1920.0));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    return writeMidiFile (file, midi, 0);
}

// Whether the file holds more of the disk than its length needs: blocks set aside past its end.
bool holdsBlocksPastItsEnd (const juce::File& file)
{
    struct stat status = {};
    EXPECT_EQ (::stat (file.getFullPathName().toRawUTF8(), &status), 0);
    const auto blockSize = (juce::int64) status.st_blksize;
    return (juce::int64) status.st_blocks * 512 > (status.st_size + blockSize - 1) / blockSize * blockSize;
}

std::vector<std::string> renderArguments (const ScratchFolder& folder, std::vector<std::string> options)
{
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });
    options.push_back (pathOf (writeGroove (folder.get ("groove.mid"))));
    options.push_back (folder.path ("groove.wav"));
    return options;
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

TEST (RenderedFile, ForceReplacesAnExistingFile)
{
    ScratchFolder folder;
    folder.get ("groove.wav").replaceWithText ("an older file");

    const auto run = runRenderer (renderArguments (folder, { "--force" }));
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_EQ (readWav (folder.get ("groove.wav")).audio.getNumSamples(), framesUntilTheKitFallsSilent (folder.get ("groove.mid"), 44100));
}

//==============================================================================
class RenderedPicture : public ::testing::TestWithParam<bool>
{
};

// Each channel's lane has the waveform in it. Without any font the axis goes unlabelled, but the
// render still succeeds.
TEST_P (RenderedPicture, DrawsBothChannelsWithOrWithoutFonts)
{
    const bool withFonts = GetParam();
    ScratchFolder folder;
    folder.get ("no-fonts").createDirectory();

    const auto run = runRenderer (renderArguments (folder, { "--picture", folder.path ("groove.png") }),
                                  withFonts ? std::vector<std::string>() : std::vector<std::string> { "JUCE_FONT_PATH=" + folder.path ("no-fonts") });
    ASSERT_EQ (run.exitStatus, 0) << run.err;

    const auto image = juce::ImageFileFormat::loadFrom (folder.get ("groove.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1600);

    // The lanes are the two halves above the axis; count the pixels much brighter than the background.
    const auto brightIn = [&image] (int top, int bottom) {
        int count = 0;

        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;

        return count;
    };

    const int plotBottom = image.getHeight() - 44;
    EXPECT_GT (brightIn (0, plotBottom / 2), 5000);
    EXPECT_GT (brightIn (plotBottom / 2, plotBottom), 5000);

    // Time labels are the only bright pixels below the plot.
    EXPECT_EQ (brightIn (plotBottom + 8, image.getHeight()) > 0, withFonts);
}

INSTANTIATE_TEST_SUITE_P (Fonts, RenderedPicture, ::testing::Bool(), [] (const auto& test) { return test.param ? "Installed" : "None"; });

//==============================================================================
// A long render with one-frame blocks, stopped part of the way into its WAV file by the signals it
// can catch and by one it cannot.
TEST (InterruptedRender, LeavesNoFileOfAnyName)
{
    for (const int signalNumber : { SIGINT, SIGTERM, SIGKILL })
    {
        SCOPED_TRACE ("signal " + std::to_string (signalNumber));
        ScratchFolder folder;
        const auto pid = startRenderer (renderArguments (folder, { "--block", "1", "--tail", "600" }));
        ASSERT_GT (pid, 0);

        EXPECT_TRUE (waitUntilWritingFiles (pid, folder.getFolder(), 1, 1 << 16)) << "no WAV file being written";

        ::kill (pid, signalNumber);
        const auto run = waitForRenderer (pid);

        EXPECT_EQ (run.signal, signalNumber);
        EXPECT_EQ (namesIn (folder.getFolder()), (std::vector<std::string> { "groove.mid" }));
    }
}

// Each file is on the disk before it has its name, and its name before the summary says it is
// there: new files, and files replaced with --force.
TEST (RenderedFile, IsOnTheDiskBeforeTheSummary)
{
    if (const auto reason = whyStraceCannotTrace())
        GTEST_SKIP() << *reason;

    for (const bool replacing : { false, true })
    {
        SCOPED_TRACE (replacing ? "replacing" : "new");
        ScratchFolder folder;

        if (replacing)
        {
            folder.get ("groove.wav").replaceWithText ("an older file");
            folder.get ("groove.png").replaceWithText ("an older picture");
        }

        const auto traced = runRendererTraced (renderArguments (folder, { "--force", "--picture", folder.path ("groove.png") }));
        ASSERT_EQ (traced.run.exitStatus, 0) << traced.run.err;
        expectDurableBeforeTheSummary (traced.calls, { "groove.wav", "groove.png" });
        EXPECT_EQ (namesIn (folder.getFolder()), (std::vector<std::string> { "groove.mid", "groove.png", "groove.wav" }));
    }
}

TEST (CommandLine, HelpAndVersionPrintTheirLinesAndWriteNothing)
{
    for (const auto& [option, begins] : { std::pair { "--help", "Usage: quintarelo-render [options] IN.mid OUT.wav\n" },
                                          std::pair { "--version", "quintarelo-render 1.0.0\n" } })
    {
        SCOPED_TRACE (option);
        ScratchFolder folder;
        const auto run = runRenderer ({ option }, {}, folder.getFolder());

        EXPECT_EQ (run.exitStatus, 0);
        EXPECT_EQ (run.out.rfind (begins, 0), 0u) << run.out;
        EXPECT_EQ (run.err, "");
        EXPECT_EQ (namesIn (folder.getFolder()), std::vector<std::string>());
    }
}

// An output that appears while the render runs, where nothing was to be replaced, stops the
// render as it puts its files in place; the failure names the file it had already put there.
TEST (RenderedFile, AFailureAfterTheFirstOutputSaysWhatWasKept)
{
    ScratchFolder folder, errors;
    const auto pid = startRenderer (renderArguments (folder, { "--tail", "100", "--block", "1", "--picture", folder.path ("groove.png") }),
                                    { {}, {}, errors.get ("stderr") });
    ASSERT_GT (pid, 0);
    ASSERT_TRUE (waitUntilWritingFiles (pid, folder.getFolder(), 1, 1 << 16));
    writeFile (folder.get ("groove.png"), juce::MemoryBlock ("rival", 5));

    const auto run = waitForRenderer (pid);
    ASSERT_EQ (run.exitStatus, 1);
    EXPECT_EQ (errors.get ("stderr").loadFileAsString().toStdString(), "quintarelo-render: " + folder.path ("groove.png") + ": already exists (--force replaces it); kept " + folder.path ("groove.wav") + "\n");
    EXPECT_EQ (readWav (folder.get ("groove.wav")).audio.getNumSamples(), 102 * 44100);
    EXPECT_TRUE (bytesOf (folder.get ("groove.png")) == juce::MemoryBlock ("rival", 5));
}
