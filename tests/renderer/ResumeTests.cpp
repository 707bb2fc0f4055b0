// What each output records of the options that made it, and resumes with --skip-existing that
// keep only outputs those same options would make: a resume with other options, or over a file
// without a record, is refused before anything is rendered; a symbolic link that leads nowhere
// is kept as an output that exists.

#include "RenderRecord.h"
#include "RendererRun.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{
// A batch's command line: the options, the inputs, the folder.
std::vector<std::string> batch (std::vector<std::string> options, const std::vector<juce::File>& inputs, const juce::File& folder)
{
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });

    for (const auto& input : inputs)
        options.push_back (pathOf (input));

    options.insert (options.end(), { "--out-dir", pathOf (folder) });
    return options;
}

std::vector<juce::File> twoInputs (const ScratchFolder& scratch)
{
    return { writeHits (scratch.get ("a.mid"), 0, 3), writeHits (scratch.get ("b.mid"), 4, 5) };
}

const std::string keepsOnlyLikeThis = ": --skip-existing keeps only outputs made with this run's options\n";
} // namespace

// The record's fixed form, as JUCE's WAV reader, flac's metaflac and the renderer's
// reading of pictures find it.
TEST (OutputRecord, EveryOutputHoldsTheOptionsThatChangeWhatItHolds)
{
    ScratchFolder folder;
    const auto input = pathOf (writeHits (folder.get ("groove.mid"), 0, 3));
    const std::vector<std::string> options { "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", "48000", "--bits", "16", "--fixed-blocks", "--block", "64",
                                             "--gain", "-3.5", "--map", "gm", "--tail", "1.5" };

    auto toWav = options, toFlac = options;
    toWav.insert (toWav.end(), { "--picture", folder.path ("groove.png"), input, folder.path ("groove.wav") });
    toFlac.insert (toFlac.end(), { input, folder.path ("groove.flac") });
    ASSERT_EQ (runRenderer (toWav).exitStatus, 0);
    ASSERT_EQ (runRenderer (toFlac).exitStatus, 0);

    const auto expected = [] (const std::string& format) {
        return std::regex ("rate: 48000 Hz\nbits: 16\nformat: " + format
                           + "\nblocks: fixed, 64 frames\ngain: -3.5 dB\nmap: gm\ntail: 1.5 s\ninstrument: Quintarelo 1.0.0 by Quorvek, class [0-9A-F]{32}");
    };

    std::unique_ptr<juce::AudioFormatReader> wav (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.get ("groove.wav")), true));
    ASSERT_NE (wav, nullptr);
    EXPECT_EQ (wav->metadataValues[juce::WavAudioFormat::riffInfoSoftware], "quintarelo-render 1.0.0");
    EXPECT_TRUE (std::regex_match (wav->metadataValues[juce::WavAudioFormat::riffInfoComment2].toStdString(), expected ("wav")))
        << wav->metadataValues[juce::WavAudioFormat::riffInfoComment2];

    const auto tags = runCommand ({ "metaflac", "--export-tags-to=-", folder.path ("groove.flac") });
    ASSERT_EQ (tags.exitStatus, 0) << tags.err;
    const std::regex flacTags ("software=quintarelo-render 1\\.0\\.0 \\(libsndfile-[0-9.]+\\)\ncomment=([\\s\\S]*)\n");
    std::smatch comment;
    ASSERT_TRUE (std::regex_match (tags.out, comment, flacTags)) << tags.out;
    EXPECT_TRUE (std::regex_match (comment[1].str(), expected ("flac"))) << comment[1];

    const auto picture = quintarelo::render::readRecord (folder.path ("groove.png"));
    ASSERT_TRUE (picture);
    EXPECT_EQ (picture->software, "quintarelo-render 1.0.0");
    EXPECT_TRUE (std::regex_match (picture->options.toStdString(), expected ("wav"))) << picture->options;
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.get ("groove.png")).isValid());
}

// A resume with an option that changes what the outputs hold, one at a time, is refused with one
// line that names the first output it would have kept and the difference; nothing is written.
TEST (Resume, RefusesToAddToOutputsMadeWithOtherOptions)
{
    struct Case
    {
        std::vector<std::string> first, resumed;
        const char* named;
        std::string difference;
    };

    const std::vector<Case> cases {
        { { "--rate", "384000" }, {}, "a.wav", "rate 384000 Hz, not this run's 44100 Hz" },
        { {}, { "--bits", "16" }, "a.wav", "bits 24, not this run's 16" },
        { { "--fixed-blocks" }, {}, "a.wav", "blocks fixed, 512 frames, not this run's at most 512 frames, ending at events" },
        { { "--block", "64" }, {}, "a.wav", "blocks at most 64 frames, ending at events, not this run's at most 512 frames, ending at events" },
        { { "--gain", "-3" }, { "--gain", "-3.5" }, "a.wav", "gain -3 dB, not this run's -3.5 dB" },
        { { "--map", "gm" }, {}, "a.wav", "map gm, not this run's none" },
        { { "--tail", "1" }, {}, "a.wav", "tail 1 s, not this run's until silent for 0.1 s, at most 60 s" },
        // The pictures of a FLAC batch beside the WAV files it would write.
        { { "--format", "flac" }, {}, "a.png", "format flac, not this run's wav" },
        { { "--plugin", QUINTARELO_EVENT_RECORDER_BUNDLE }, {}, "a.wav", "instrument Fixture Event Recorder 1.0.0, class " },
    };

    for (const auto& [first, resumed, named, difference] : cases)
    {
        SCOPED_TRACE (difference);
        ScratchFolder scratch;
        const auto inputs = twoInputs (scratch);
        const auto out = scratch.get ("out");
        out.createDirectory();

        auto firstRun = first;
        firstRun.push_back ("--picture");
        ASSERT_EQ (runRenderer (batch (firstRun, inputs, out)).exitStatus, 0);

        for (const auto& name : namesIn (out))
            if (name[0] == 'b')
                out.getChildFile (name).deleteFile();

        const auto before = namesIn (out);
        auto resume = resumed;
        resume.insert (resume.end(), { "--picture", "--skip-existing" });

        // The last --plugin counts: the first run's fixture, then the kit.
        const auto run = runRenderer (batch (resume, inputs, out));

        EXPECT_EQ (run.exitStatus, 2);
        EXPECT_EQ (run.out, "");
        EXPECT_EQ (run.err.rfind ("quintarelo-render: " + pathOf (out.getChildFile (named)) + ": made with " + difference, 0), 0u) << run.err;
        EXPECT_TRUE (run.err.size() > keepsOnlyLikeThis.size() && run.err.compare (run.err.size() - keepsOnlyLikeThis.size(), std::string::npos, keepsOnlyLikeThis) == 0)
            << run.err;
        EXPECT_EQ (namesIn (out), before);
    }
}

// A share of a split batch checks the whole list's outputs, so that no task adds to what the
// others made otherwise, even where its own share has nothing yet.
TEST (Resume, RefusesAShareWhenAnotherShareWasMadeWithOtherOptions)
{
    ScratchFolder scratch;
    const auto inputs = twoInputs (scratch);
    const auto out = scratch.get ("out");
    out.createDirectory();
    ASSERT_EQ (runRenderer (batch ({ "--shard", "0/2", "--rate", "48000" }, inputs, out)).exitStatus, 0);

    const auto run = runRenderer (batch ({ "--shard", "1/2", "--skip-existing" }, inputs, out));

    EXPECT_EQ (run.exitStatus, 2);
    EXPECT_EQ (run.err, "quintarelo-render: " + pathOf (out.getChildFile ("a.wav")) + ": made with rate 48000 Hz, not this run's 44100 Hz" + keepsOnlyLikeThis);
    EXPECT_EQ (namesIn (out), std::vector<std::string> { "a.wav" });
}

// The instrument is known by what its factory says of it: the same bundle reached through a
// linked folder is the same instrument, and what it made is kept.
TEST (Resume, KnowsTheInstrumentByItselfNotByItsPath)
{
    ScratchFolder scratch;
    const auto inputs = twoInputs (scratch);
    const auto out = scratch.get ("out");
    out.createDirectory();
    ASSERT_EQ (runRenderer (batch ({}, inputs, out)).exitStatus, 0);
    out.getChildFile ("b.wav").deleteFile();
    const juce::File bundle (QUINTARELO_BUNDLE_PATH);
    ASSERT_EQ (::symlink (pathOf (bundle.getParentDirectory()).c_str(), scratch.path ("linked").c_str()), 0);
    const auto linked = pathOf (scratch.get ("linked").getChildFile (bundle.getFileName()));

    const auto run = runRenderer (batch ({ "--skip-existing", "--plugin", linked }, inputs, out));

    EXPECT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_EQ (run.out.substr (0, run.out.find ('\n')), pathOf (out.getChildFile ("a.wav")) + ": exists, kept (--skip-existing)");
    EXPECT_EQ (namesIn (out), (std::vector<std::string> { "a.wav", "b.wav" }));
}

// Outside a batch too.
TEST (Resume, RefusesASingleFileMadeWithOtherOptions)
{
    ScratchFolder scratch;
    const auto input = pathOf (writeHits (scratch.get ("groove.mid"), 0, 3));
    const auto output = scratch.path ("groove.wav");
    ASSERT_EQ (runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--bits", "32", input, output }).exitStatus, 0);
    const auto before = bytesOf (scratch.get ("groove.wav"));

    const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--skip-existing", input, output });

    EXPECT_EQ (run.exitStatus, 2);
    EXPECT_EQ (run.err, "quintarelo-render: " + output + ": made with bits 32, not this run's 24" + keepsOnlyLikeThis);
    EXPECT_TRUE (bytesOf (scratch.get ("groove.wav")) == before);
}

// An output that another program made, or an older version that kept no record, cannot be
// told from one made otherwise: it is refused, not kept.
TEST (Resume, RefusesOutputsWithoutARecord)
{
    const auto byJuce = [] (const juce::File& file) {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100, 2, 24, {}, 0));
        juce::AudioBuffer<float> silence (2, 100);
        silence.clear();
        writer->writeFromAudioSampleBuffer (silence, 0, 100);
    };

    const auto pictureByJuce = [] (const juce::File& file) {
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 4, 4, true), stream);
    };

    const auto text = [] (const juce::File& file) { file.replaceWithText ("kept"); };

    const std::vector<std::pair<const char*, std::function<void (const juce::File&)>>> makers {
        { "a.wav", byJuce }, { "a.wav", text }, { "a.png", pictureByJuce }
    };

    for (const auto& [name, make] : makers)
    {
        SCOPED_TRACE (name);
        ScratchFolder scratch;
        const auto inputs = twoInputs (scratch);
        const auto out = scratch.get ("out");
        out.createDirectory();
        make (out.getChildFile (name));

        const auto run = runRenderer (batch ({ "--picture", "--skip-existing" }, inputs, out));

        EXPECT_EQ (run.exitStatus, 2);
        EXPECT_EQ (run.err, "quintarelo-render: " + pathOf (out.getChildFile (name))
                                + ": has no record of the options it was made with (another program's file, or an older version's)" + keepsOnlyLikeThis);
        EXPECT_EQ (namesIn (out), std::vector<std::string> { name });
    }
}

// A symbolic link that leads nowhere has the output's name: --skip-existing keeps it, as it keeps
// any output there, a render without either option refuses it before rendering, and --force
// replaces the link itself, not writing through it.
TEST (Resume, TakesALinkThatLeadsNowhereForAnOutputThere)
{
    struct Case
    {
        const char* option;
        int exitStatus;
        bool linkKept;
        std::string line;
    };

    for (const auto& [option, exitStatus, linkKept, line] : { Case { "--skip-existing", 0, true, ": exists, kept (--skip-existing)\n" },
                                                              Case { nullptr, 1, true, ": already exists (--force replaces it)\n" },
                                                              Case { "--force", 0, false, "" } })
    {
        SCOPED_TRACE (option != nullptr ? option : "neither option");
        ScratchFolder scratch;
        const auto output = scratch.get ("groove.wav");
        ASSERT_EQ (::symlink (scratch.path ("archive/groove.wav").c_str(), pathOf (output).c_str()), 0);

        std::vector<std::string> arguments { "--plugin", QUINTARELO_BUNDLE_PATH, pathOf (writeHits (scratch.get ("groove.mid"), 0, 3)), pathOf (output) };

        if (option != nullptr)
            arguments.insert (arguments.begin(), option);

        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitStatus, exitStatus) << run.err;
        EXPECT_EQ (output.isSymbolicLink(), linkKept);
        EXPECT_FALSE (scratch.get ("archive").exists()) << "written through the link";

        if (linkKept)
            EXPECT_EQ ((exitStatus == 0 ? run.out : run.err), (exitStatus == 0 ? "" : "quintarelo-render: ") + pathOf (output) + line);
        else
            EXPECT_GT (readWav (output).audio.getNumSamples(), 0);
    }
}
