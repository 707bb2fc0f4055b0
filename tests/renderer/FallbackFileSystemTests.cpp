// The renderer where a file without a name cannot be made or named, and each output is written
// under a hidden name beside its target instead: on FUSE file systems (bindfs over a scratch
// folder, and a FAT volume served from an image file by fusefat) and without /proc, all of which
// only root can set up. The outputs are the same, on the disk before the summary line; a file
// that another program puts at an output's name meanwhile is kept unless --force is given; an
// interrupt that can be caught leaves nothing behind, and the next run into the folder removes
// what one that cannot be caught left, and only that.

#include "RendererRun.h"
#include "SyscallTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{
int shell (const std::string& command) { return std::system (command.c_str()); }

std::optional<std::string> whyFuseCannotMount()
{
    if (::geteuid() != 0)
        return "mounting a FUSE file system needs root";

    // Containers and chroots are often without the device, and then nothing here can mount.
    if (::access ("/dev/fuse", R_OK | W_OK) != 0)
        return std::string ("FUSE is not available here (/dev/fuse: ") + std::strerror (errno) + ")";

    return {};
}

std::optional<std::string> whyProcCannotBeHidden()
{
    if (::geteuid() != 0)
        return "hiding /proc needs root";

    // A chroot whose root is not a mount point, as package builders use, cannot make one.
    if (const auto probe = runCommand ({ "unshare", "--mount", "true" }); probe.exitStatus != 0)
        return "this machine cannot make a mount namespace to hide /proc in: " + probe.err;

    return {};
}

// Runs the renderer with /proc hidden in a mount namespace of its own, as in some containers.
const std::vector<std::string> procHidden { "unshare", "--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"" };

// A FUSE file system mounted on a folder of the scratch folder for as long as it lives. A file
// removed while open is removed at once (hard_remove), as a kernel's file system does: without
// it, FUSE renames it to a hidden name of its own until it is closed, which the tests would see.
class FuseMount
{
public:
    FuseMount (const std::string& mountCommand, const juce::File& mountPoint) : folder (mountPoint)
    {
        folder.createDirectory();
        mounted = shell (mountCommand + " '" + pathOf (folder) + "' >/dev/null 2>&1") == 0;
    }

    ~FuseMount()
    {
        if (mounted)
            shell ("umount '" + pathOf (folder) + "'");
    }

    const juce::File folder;
    bool mounted = false;
};

// What the tests are about: were this to work, the renderer would not need its fallback.
void expectNoUnnamedFiles (const juce::File& folder)
{
    const int unnamed = ::open (pathOf (folder).c_str(), O_TMPFILE | O_RDWR, 0644);
    const int error = errno;
    EXPECT_EQ (unnamed, -1);
    EXPECT_EQ (error, EOPNOTSUPP);

    if (unnamed >= 0)
        ::close (unnamed);
}

// The renderer's hidden files in the folder: their names start with a dot and the output's name.
std::vector<std::string> hiddenFilesIn (const juce::File& folder)
{
    std::vector<std::string> hidden;

    for (const auto& name : namesIn (folder))
        if (name.find (".quintarelo-render.") != std::string::npos)
            hidden.push_back (name);

    return hidden;
}

std::vector<std::string> renderArguments (std::vector<std::string> options, const juce::File& input, const juce::File& output)
{
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });
    options.insert (options.end(), { pathOf (input), pathOf (output) });
    return options;
}

// A long render in one-frame blocks, which takes a second or two.
const std::vector<std::string> longRender { "--block", "1", "--tail", "300" };

//==============================================================================
class FileSystemWithoutUnnamedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const auto reason = whyFuseCannotMount())
            GTEST_SKIP() << *reason;

        ASSERT_TRUE (volume.mounted) << "fusefat could not mount " << image;
        expectNoUnnamedFiles (volume.folder);
    }

    std::vector<std::string> arguments (std::vector<std::string> options, const juce::File& output) const
    {
        return renderArguments (std::move (options), input, output);
    }

    ScratchFolder scratch;
    const std::string image = scratch.path ("fat.img");
    // A 64 MiB FAT volume: it can neither rename without replacing nor link.
    FuseMount volume { "truncate -s 64M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null && fusefat -o rw+,hard_remove '" + image + "'",
                       scratch.get ("fat") };
    const juce::File input = writeHits (scratch.get ("groove.mid"), 0, 8);
};

TEST_F (FileSystemWithoutUnnamedFiles, GetsTheSameFilesOnTheDiskBeforeTheSummary)
{
    if (const auto reason = whyStraceCannotTrace())
        GTEST_SKIP() << *reason;

    const auto reference = scratch.get ("reference.wav");
    ASSERT_EQ (runRenderer (arguments ({}, reference)).exitStatus, 0);

    for (const bool replacing : { false, true })
    {
        SCOPED_TRACE (replacing ? "replacing" : "new");
        const auto wav = volume.folder.getChildFile ("groove.wav");
        const auto png = volume.folder.getChildFile ("groove.png");

        const auto traced = runRendererTraced (arguments ({ "--force", "--picture", pathOf (png) }, wav));
        ASSERT_EQ (traced.run.exitStatus, 0) << traced.run.err;
        expectDurableBeforeTheSummary (traced.calls, { "groove.wav", "groove.png" });

        EXPECT_EQ (namesIn (volume.folder), (std::vector<std::string> { "groove.png", "groove.wav" }));
        EXPECT_TRUE (bytesOf (wav) == bytesOf (reference)) << "the WAV file differs from the one rendered on the scratch folder's file system";
    }
}

// Without --force, a file could be put in place there only by replacing whatever had its name.
TEST_F (FileSystemWithoutUnnamedFiles, IsRefusedBeforeRenderingWithoutForce)
{
    const auto wav = volume.folder.getChildFile ("groove.wav");
    const auto run = runRenderer (arguments ({}, wav));

    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.out, "");
    EXPECT_EQ (run.err, "quintarelo-render: " + pathOf (wav)
                            + ": this file system can neither rename a file without replacing one nor link it, so a file that appeared "
                              "there during the render would be replaced; --force allows that\n");
    EXPECT_EQ (namesIn (volume.folder), std::vector<std::string>());
}

// A long render, stopped part of the way into its hidden file.
TEST_F (FileSystemWithoutUnnamedFiles, InterruptedRenderLeavesNoFile)
{
    auto options = longRender;
    options.push_back ("--force");

    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE ("signal " + std::to_string (signalNumber));
        const auto pid = startRenderer (arguments (options, volume.folder.getChildFile ("groove.wav")));
        ASSERT_GT (pid, 0);

        EXPECT_TRUE (waitUntilWritingFiles (pid, volume.folder, 1, 1 << 16)) << "no WAV file being written";
        EXPECT_EQ (hiddenFilesIn (volume.folder).size(), 1u);

        ::kill (pid, signalNumber);
        EXPECT_EQ (waitForRenderer (pid).signal, signalNumber);

        EXPECT_EQ (namesIn (volume.folder), std::vector<std::string>());
    }
}

//==============================================================================
// Places where the output goes under a hidden name, each put in place another way.
enum class Place
{
    bindfs,     // links the hidden file to the target, then unlinks it, as it cannot rename without replacing
    withoutProc // renames it without replacing, on the scratch folder's own file system, as in
                // containers without /proc, where a file without a name could never be given one
};

struct HiddenOutputCase
{
    const char* name;
    Place place;
    int nameBytes; // of the output's name
};

void PrintTo (const HiddenOutputCase& c, std::ostream* stream) { *stream << c.name; }

class HiddenOutput : public ::testing::TestWithParam<HiddenOutputCase>
{
protected:
    void SetUp() override
    {
        if (const auto reason = GetParam().place == Place::bindfs ? whyFuseCannotMount() : whyProcCannotBeHidden())
            GTEST_SKIP() << *reason;

        under.createDirectory();

        if (GetParam().place == Place::bindfs)
        {
            bound.emplace ("bindfs -o hard_remove '" + scratch.path ("under") + "'", scratch.get ("bound"));
            ASSERT_TRUE (bound->mounted) << "bindfs could not mount " << scratch.path ("under");
            expectNoUnnamedFiles (folder);
        }
        else
        {
            command = procHidden;
        }
    }

    ScratchFolder scratch;
    const juce::File under = scratch.get ("under");
    std::optional<FuseMount> bound;
    const juce::File folder = scratch.get (GetParam().place == Place::bindfs ? "bound" : "under");
    std::vector<std::string> command;
    const juce::File input = writeHits (scratch.get ("groove.mid"), 0, 8);
    const juce::File output = folder.getChildFile (juce::String::repeatedString ("g", GetParam().nameBytes - 4) + ".wav");
};

// A file that another program puts at the output's name during the render is kept, and the
// render fails with one line, leaving nothing of its own.
TEST_P (HiddenOutput, NeverReplacesAFileThatAppearedWithoutForce)
{
#if defined(__SANITIZE_ADDRESS__)
    if (GetParam().place == Place::withoutProc)
        GTEST_SKIP() << "without /proc, AddressSanitizer cannot find the stack's bounds, and takes the exception a failed render throws for an overflow of it";
#endif

    const ScratchFolder errors;
    const auto pid = startRendererUnder (command, renderArguments (longRender, input, output), { {}, {}, errors.get ("stderr") });
    ASSERT_GT (pid, 0);
    ASSERT_TRUE (waitUntilWritingFiles (pid, folder, 1, 1 << 16)) << "no WAV file being written";

    ::kill (pid, SIGSTOP);
    EXPECT_EQ (hiddenFilesIn (folder).size(), 1u) << "not written under a hidden name";
    writeFile (output, juce::MemoryBlock ("rival", 5));
    ::kill (pid, SIGCONT);

    EXPECT_EQ (waitForRenderer (pid).exitStatus, 1);
    EXPECT_EQ (errors.get ("stderr").loadFileAsString().toStdString(),
               "quintarelo-render: " + pathOf (output) + ": already exists (--force replaces it)\n");
    EXPECT_TRUE (bytesOf (output) == juce::MemoryBlock ("rival", 5));
    EXPECT_EQ (namesIn (folder), std::vector<std::string> { output.getFileName().toStdString() });
}

// Without a rival, the file is the one an ordinary file system gets, on the disk before the
// summary says so (watched where strace can run the renderer: not under the mount namespace).
TEST_P (HiddenOutput, GetsTheFileAnOrdinaryFileSystemGetsOnTheDiskBeforeTheSummary)
{
    const auto reference = scratch.get ("reference.wav");
    ASSERT_EQ (runRenderer (renderArguments ({}, input, reference)).exitStatus, 0);
    const auto arguments = renderArguments ({}, input, output);

    if (command.empty() && ! whyStraceCannotTrace())
    {
        const auto traced = runRendererTraced (arguments);
        ASSERT_EQ (traced.run.exitStatus, 0) << traced.run.err;
        expectDurableBeforeTheSummary (traced.calls, { output.getFileName().toStdString() });
    }
    else
    {
        const auto run = runRendererUnder (command, arguments);
        ASSERT_EQ (run.exitStatus, 0) << run.err;
    }

    EXPECT_TRUE (bytesOf (output) == bytesOf (reference));
    EXPECT_EQ (namesIn (folder), std::vector<std::string> { output.getFileName().toStdString() });
}

INSTANTIATE_TEST_SUITE_P (Places, HiddenOutput,
                          ::testing::Values (HiddenOutputCase { "Bindfs", Place::bindfs, 10 },
                                             // The longest name a file system allows leaves little room for a hidden name's other parts.
                                             HiddenOutputCase { "BindfsLongestName", Place::bindfs, 255 },
                                             HiddenOutputCase { "WithoutProc", Place::withoutProc, 10 }),
                          [] (const auto& test) { return std::string (test.param.name); });

//==============================================================================
// On bindfs, where locks hold between the processes that use one mount: the hidden file of a
// render killed by a signal it cannot catch is removed by the next run into the folder; that of
// a render still writing (stopped for the while) is not, nor one that another machine's run
// left, whose lock this machine could not see, nor a file of another program.
TEST (AbandonedHiddenFiles, AreRemovedByTheNextRunIntoTheFolderAndNoOthers)
{
    if (const auto reason = whyFuseCannotMount())
        GTEST_SKIP() << *reason;

    ScratchFolder scratch;
    scratch.get ("under").createDirectory();
    const FuseMount bound ("bindfs -o hard_remove '" + scratch.path ("under") + "'", scratch.get ("bound"));
    ASSERT_TRUE (bound.mounted);
    const auto& folder = bound.folder;
    const auto input = writeHits (scratch.get ("groove.mid"), 0, 8);

    const auto writing = startRenderer (renderArguments (longRender, input, folder.getChildFile ("writing.wav")));
    ASSERT_TRUE (waitUntilWritingFiles (writing, folder, 1, 1 << 16));
    ::kill (writing, SIGSTOP);
    const auto writersFile = hiddenFilesIn (folder);
    ASSERT_EQ (writersFile.size(), 1u);

    // Started after the writer, so that the run that removes what it left is a later one.
    const auto killed = startRenderer (renderArguments (longRender, input, folder.getChildFile ("killed.wav")));
    ASSERT_TRUE (waitUntilWritingFiles (killed, folder, 1, 1 << 16));
    ::kill (killed, SIGKILL);
    EXPECT_EQ (waitForRenderer (killed).signal, SIGKILL);
    ASSERT_EQ (hiddenFilesIn (folder).size(), 2u) << "the killed render left no hidden file";

    const std::vector<std::string> others { ".elsewhere.quintarelo-render.another-machine.AbCd12.wav", ".notes_temp1234.wav" };

    for (const auto& name : others)
        writeFile (folder.getChildFile (name), juce::MemoryBlock ("theirs", 6));

    const auto next = runRenderer (renderArguments ({}, input, folder.getChildFile ("next.wav")));
    EXPECT_EQ (next.exitStatus, 0) << next.err;

    auto expected = others;
    expected.insert (expected.end(), { writersFile[0], "next.wav" });
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (namesIn (folder), expected);

    ::kill (writing, SIGCONT);
    EXPECT_EQ (waitForRenderer (writing).exitStatus, 0) << "the stopped render lost its file";
    EXPECT_GT (readWav (folder.getChildFile ("writing.wav")).audio.getNumSamples(), 300 * 44100);
}
} // namespace
