// No input is ever an output: an output that is an input's entry in its folder, by any path to
// it, is refused with one line before anything is written, in the single-file form and in a
// batch, with --force or without. An output named by a hard or symbolic link of its own to an
// input is another entry: --force replaces that name and the input stays as it was.

#include "RendererRun.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{
using Arguments = std::vector<std::string>;

// The folder every case runs in: the input x.mid, link.mid a symbolic link to it, and sub/up a
// symbolic link back to the folder itself.
void prepare (const ScratchFolder& folder)
{
    writeHits (folder.get ("x.mid"), 0, 3);
    folder.get ("sub").createDirectory();
    ASSERT_EQ (::symlink ("..", folder.path ("sub/up").c_str()), 0);
    ASSERT_EQ (::symlink ("x.mid", folder.path ("link.mid").c_str()), 0);
}

struct Case
{
    std::string name;
    std::function<Arguments (const ScratchFolder&)> arguments; // run in the folder, after the plug-in's
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

std::string nameOf (const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

Case inFolder (std::string name, Arguments arguments)
{
    return { std::move (name), [arguments] (const ScratchFolder&) { return arguments; } };
}

// The folder's absolute path before a name, so that relative and absolute paths meet.
Case absolute (std::string name, std::function<Arguments (const std::string& folder)> arguments)
{
    return { std::move (name), [arguments] (const ScratchFolder& f) { return arguments (pathOf (f.getFolder()) + "/"); } };
}

bool isSymbolicLink (const juce::File& file)
{
    struct stat status = {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISLNK (status.st_mode);
}

ino_t inodeOf (const juce::File& file)
{
    struct stat status = {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &status), 0) << file.getFullPathName();
    return status.st_ino;
}

Arguments withPlugin (Arguments arguments)
{
    arguments.insert (arguments.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5" });
    return arguments;
}

std::vector<Case> refusedCases()
{
    // clang-format off
    return {
        absolute ("SamePath",              [] (const std::string& f) { return Arguments { f + "x.mid", f + "x.mid" }; }),
        absolute ("DotSlash",              [] (const std::string& f) { return Arguments { f + "x.mid", "./x.mid" }; }),
        absolute ("RelativeAndAbsolute",   [] (const std::string& f) { return Arguments { "x.mid", f + "x.mid" }; }),
        absolute ("DotDot",                [] (const std::string& f) { return Arguments { f + "x.mid", f + "sub/../x.mid" }; }),
        absolute ("SymlinkedFolder",       [] (const std::string& f) { return Arguments { f + "x.mid", f + "sub/up/x.mid" }; }),
        inFolder ("InputInASymlinkedFolder", { "sub/up/x.mid", "x.mid" }),
        inFolder ("InputThroughALink",     { "link.mid", "x.mid" }),
        inFolder ("InputThroughALinkAsItself", { "link.mid", "./link.mid" }),
        inFolder ("PictureIsTheInput",     { "--picture", "./x.mid", "x.mid", "out.wav" }),
        absolute ("PictureInASymlinkedFolder", [] (const std::string& f) { return Arguments { "--picture", f + "sub/up/x.mid", "x.mid", "out.wav" }; }),
        inFolder ("PictureIsTheLinksTarget", { "--picture", "x.mid", "link.mid", "out.wav" }),

        // A file named as an output of its own, or as the folder's.
        inFolder ("BatchInputIsItsOwnWav", { "a.wav", "--out-dir", "." }),
        absolute ("BatchIntoASymlinkedFolder", [] (const std::string& f) { return Arguments { f + "a.wav", "--out-dir", f + "sub/up" }; }),
        inFolder ("BatchInputInASymlinkedFolder", { "sub/up/a.wav", "x.mid", "--out-dir", "./sub/.." }),
        inFolder ("BatchPictureIsAnInput", { "--picture", "x.mid", "b.png", "--out-dir", "sub/up" }),
    };
    // clang-format on
}

class RefusedOutput : public ::testing::TestWithParam<Case>
{
};

TEST_P (RefusedOutput, GetsOneLineAndExitStatusTwoAndWritesNothing)
{
    for (const bool force : { false, true })
    {
        SCOPED_TRACE (force ? "with --force" : "without --force");
        ScratchFolder folder;
        prepare (folder);
        // Inputs named as a batch's outputs would be: MIDI files all the same.
        writeHits (folder.get ("a.wav"), 1, 2);
        writeHits (folder.get ("b.png"), 2, 2);

        auto arguments = withPlugin (GetParam().arguments (folder));

        if (force)
            arguments.insert (arguments.begin(), "--force");

        const auto before = namesIn (folder.getFolder());
        const auto inputs = { folder.get ("x.mid"), folder.get ("a.wav"), folder.get ("b.png") };
        std::vector<juce::MemoryBlock> inputBytes;

        for (const auto& input : inputs)
            inputBytes.push_back (bytesOf (input));

        const auto run = runRenderer (arguments, {}, folder.getFolder());

        EXPECT_EQ (run.exitStatus, 2);
        EXPECT_EQ (run.out, "");
        EXPECT_EQ (std::count (run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE (run.err.find (": would replace the input "), std::string::npos) << run.err;
        EXPECT_EQ (namesIn (folder.getFolder()), before);
        EXPECT_EQ (namesIn (folder.get ("sub")), std::vector<std::string> { "up" });
        EXPECT_TRUE (isSymbolicLink (folder.get ("link.mid")));

        size_t i = 0;

        for (const auto& input : inputs)
            EXPECT_TRUE (bytesOf (input) == inputBytes[i++]) << input.getFileName() << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P (PathForms, RefusedOutput, ::testing::ValuesIn (refusedCases()), nameOf);

//==============================================================================
struct LinkedOutput
{
    std::string name;
    bool symbolic;
    Arguments arguments; // run in the folder
    bool picture;        // whether the link is the picture's name, out/x.png, or the WAV file's, out/x.wav
};

void PrintTo (const LinkedOutput& c, std::ostream* os) { *os << c.name; }

class LinkToAnInput : public ::testing::TestWithParam<LinkedOutput>
{
};

TEST_P (LinkToAnInput, IsReplacedWithForceAndTheInputKept)
{
    const auto& linked = GetParam();
    ScratchFolder folder;
    prepare (folder);
    folder.get ("out").createDirectory();
    const auto link = linked.picture ? folder.get ("out/x.png") : folder.get ("out/x.wav");

    if (linked.symbolic)
        ASSERT_EQ (::symlink (folder.path ("x.mid").c_str(), pathOf (link).c_str()), 0);
    else
        ASSERT_EQ (::link (folder.path ("x.mid").c_str(), pathOf (link).c_str()), 0);

    const auto input = bytesOf (folder.get ("x.mid"));
    const auto run = runRenderer (withPlugin (linked.arguments), {}, folder.getFolder());
    ASSERT_EQ (run.exitStatus, 0) << run.err;

    EXPECT_TRUE (bytesOf (folder.get ("x.mid")) == input) << "the input changed";
    EXPECT_FALSE (isSymbolicLink (folder.get ("x.mid")));
    EXPECT_FALSE (isSymbolicLink (link));
    EXPECT_NE (inodeOf (link), inodeOf (folder.get ("x.mid")));

    if (linked.picture)
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (link).isValid());
    else
        EXPECT_GT (readWav (link).audio.getNumSamples(), 0);
}

std::vector<LinkedOutput> linkedOutputs()
{
    const Arguments single { "--force", "x.mid", "out/x.wav" };
    const Arguments picture { "--force", "--picture", "out/x.png", "x.mid", "out/new.wav" };
    const Arguments batch { "--force", "--picture", "x.mid", "--out-dir", "out" };

    return {
        { "HardLinkedWav", false, single, false },
        { "SymlinkedWav", true, single, false },
        { "HardLinkedPicture", false, picture, true },
        { "SymlinkedPicture", true, picture, true },
        { "HardLinkedBatchWav", false, batch, false },
        { "SymlinkedBatchPicture", true, batch, true },
    };
}

INSTANTIATE_TEST_SUITE_P (Links, LinkToAnInput, ::testing::ValuesIn (linkedOutputs()), [] (const auto& test) { return test.param.name; });
} // namespace
