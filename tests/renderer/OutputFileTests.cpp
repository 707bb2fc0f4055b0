// The files a successful render leaves: the picture with and without fonts, replacing with
// --force, each on the disk before the summary, and nothing at all after an interrupt, even one
// that cannot be caught. The samples of each format are RenderedFormatsTests.cpp's.

#include "BufferChecks.h"
#include "GrooveRender.h"
#include "RendererRun.h"
#include "SyscallTrace.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/stat.h>

using namespace quintarelo::test;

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
