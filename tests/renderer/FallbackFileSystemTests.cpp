// The renderer where a file without a name cannot be made or named, and each output is written
// under a hidden name beside its target instead: on a FAT volume, served from an image file by
// fusefat, and without /proc, both of which only root can set up. The outputs are the same, on
// the disk before the summary line, and an interrupt that can be caught leaves nothing behind.

#include "RendererRun.h"
#include "SyscallTrace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{
int shell (const std::string& command) { return std::system (command.c_str()); }

// A 64 MiB FAT volume mounted on a folder of the scratch folder for as long as it lives. A file
// removed while open is removed at once, as the kernel's FAT driver does: without hard_remove,
// FUSE renames it to a hidden name of its own instead, which fusefat now and then leaves behind.
class FatVolume
{
public:
    explicit FatVolume (const ScratchFolder& scratch) : image (scratch.path ("fat.img")), folder (scratch.get ("fat"))
    {
        folder.createDirectory();
        mounted = shell ("truncate -s 64M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null && fusefat -o rw+,hard_remove '" + image + "' '"
                         + pathOf (folder) + "' >/dev/null 2>&1")
                  == 0;
    }

    ~FatVolume()
    {
        if (mounted)
            shell ("umount '" + pathOf (folder) + "'");
    }

    const std::string image;
    const juce::File folder;
    bool mounted = false;
};

class FileSystemWithoutUnnamedFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting the FAT volume needs root";

        // Containers and chroots are often without the device, and then nothing here can mount.
        if (::access ("/dev/fuse", R_OK | W_OK) != 0)
            GTEST_SKIP() << "FUSE is not available here (/dev/fuse: " << std::strerror (errno) << ")";

        ASSERT_TRUE (volume.mounted) << "fusefat could not mount " << volume.image;

        // What the test is about: were this to work, the renderer would not need its fallback.
        const int unnamed = ::open (pathOf (volume.folder).c_str(), O_TMPFILE | O_RDWR, 0644);
        const int error = errno;
        EXPECT_EQ (unnamed, -1);
        EXPECT_EQ (error, EOPNOTSUPP);

        if (unnamed >= 0)
            ::close (unnamed);
    }

    std::vector<std::string> arguments (std::vector<std::string> options, const juce::File& output) const
    {
        options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });
        options.insert (options.end(), { pathOf (input), pathOf (output) });
        return options;
    }

    ScratchFolder scratch;
    FatVolume volume { scratch };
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

// A long render with one-frame blocks, stopped part of the way into its hidden file.
TEST_F (FileSystemWithoutUnnamedFiles, InterruptedRenderLeavesNoFile)
{
    for (const int signalNumber : { SIGINT, SIGTERM })
    {
        SCOPED_TRACE ("signal " + std::to_string (signalNumber));
        const auto pid = startRenderer (arguments ({ "--block", "1", "--tail", "600" }, volume.folder.getChildFile ("groove.wav")));
        ASSERT_GT (pid, 0);

        EXPECT_TRUE (waitUntilWritingFiles (pid, volume.folder, 1, 1 << 16)) << "no WAV file being written";
        EXPECT_EQ (namesIn (volume.folder).size(), 1u) << "the hidden file";

        ::kill (pid, signalNumber);
        EXPECT_EQ (waitForRenderer (pid).signal, signalNumber);

        EXPECT_EQ (namesIn (volume.folder), std::vector<std::string>());
    }
}

// Without /proc, as in some containers, a file without a name could never be given one: the
// renderer writes under a hidden name there too. /proc is hidden in a mount namespace of the run.
TEST (RenderWithoutProc, GetsTheSameFileAndLeavesNothingElse)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "hiding /proc needs root";

    // A chroot whose root is not a mount point, as package builders use, cannot make one.
    if (const auto probe = runCommand ({ "unshare", "--mount", "true" }); probe.exitStatus != 0)
        GTEST_SKIP() << "this machine cannot make a mount namespace to hide /proc in: " << probe.err;

    ScratchFolder folder;
    const auto input = pathOf (writeHits (folder.get ("groove.mid"), 0, 8));
    ASSERT_EQ (runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, input, folder.path ("reference.wav") }).exitStatus, 0);

    const auto run = runRendererUnder ({ "unshare", "--mount", "sh", "-c", "mount -t tmpfs none /proc && exec \"$0\" \"$@\"" },
                                       { "--plugin", QUINTARELO_BUNDLE_PATH, input, folder.path ("groove.wav") });
    ASSERT_EQ (run.exitStatus, 0) << run.err;

    EXPECT_EQ (namesIn (folder.getFolder()), (std::vector<std::string> { "groove.mid", "groove.wav", "reference.wav" }));
    EXPECT_TRUE (bytesOf (folder.get ("groove.wav")) == bytesOf (folder.get ("reference.wav")));
}
} // namespace
