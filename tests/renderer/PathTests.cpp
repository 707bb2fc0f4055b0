// Paths as the kernel means them: ".." after a symbolic link goes up from where the link led, not
// back where the path came from, for every file the renderer reads or writes, and the summary
// names the file so reached. Names are bytes: a name that is not UTF-8 becomes an output of the
// same bytes, and messages show those bytes escaped.

#include "RendererRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

using namespace quintarelo::test;

namespace
{
using Arguments = std::vector<std::string>;

std::string resolved (const juce::File& file)
{
    char path[PATH_MAX];
    return ::realpath (pathOf (file).c_str(), path) != nullptr ? std::string (path) : std::string();
}

// The path of a name in the folder, whatever its bytes.
std::string at (const ScratchFolder& folder, const std::string& name) { return pathOf (folder.getFolder()) + "/" + name; }

std::string bytesAt (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (file), {} };
}

Arguments withPlugin (Arguments arguments)
{
    arguments.insert (arguments.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5" });
    return arguments;
}

// The bytes of the input rendered into a file of its own, every path plain.
std::string renderedAlone (const ScratchFolder& folder, const std::string& input)
{
    const auto output = folder.get ("alone.wav");
    EXPECT_EQ (runRenderer (withPlugin ({ at (folder, input), pathOf (output) })).exitStatus, 0);
    const auto bytes = bytesAt (pathOf (output));
    output.deleteFile();
    return bytes;
}

struct KernelPath
{
    std::string name;
    Arguments arguments; // run in the folder
    std::string written; // what the kernel's path names, relative to the folder
    std::string playedFrom;
};

void PrintTo (const KernelPath& c, std::ostream* os) { *os << c.name; }

class KernelPaths : public ::testing::TestWithParam<KernelPath>
{
};

// The folder every case runs in: sl a link to elsewhere/deep, so that sl/.. is elsewhere; in.mid
// and elsewhere/in.mid two different grooves, and victim.wav a file that no case names.
TEST_P (KernelPaths, ReachWhatTheKernelReaches)
{
    const auto& kernelPath = GetParam();
    ScratchFolder folder;
    folder.get ("elsewhere/deep").createDirectory();
    folder.get ("renders").createDirectory();
    writeHits (folder.get ("in.mid"), 0, 3);
    writeHits (folder.get ("elsewhere/in.mid"), 5, 6);
    writeFile (folder.get ("victim.wav"), juce::MemoryBlock ("keep", 4));
    writeFile (folder.get ("list.txt"), juce::MemoryBlock ("in.mid\n", 7));
    writeFile (folder.get ("elsewhere/list.txt"), juce::MemoryBlock ("elsewhere/in.mid\n", 17));
    ASSERT_EQ (::symlink ("elsewhere/deep", folder.path ("sl").c_str()), 0);
    const auto expected = renderedAlone (folder, kernelPath.playedFrom);
    const auto before = namesIn (folder.getFolder());

    const auto run = runRenderer (withPlugin (kernelPath.arguments), {}, folder.getFolder());

    ASSERT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_TRUE (bytesAt (at (folder, kernelPath.written)) == expected) << kernelPath.written << " is not the render of " << kernelPath.playedFrom;
    EXPECT_EQ (run.out.substr (0, run.out.find (": ")), resolved (folder.get (kernelPath.written))) << "the summary names another file";
    EXPECT_EQ (namesIn (folder.getFolder()), before);
    EXPECT_TRUE (bytesOf (folder.get ("victim.wav")) == juce::MemoryBlock ("keep", 4));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, KernelPaths, ::testing::Values (
    KernelPath { "Output", { "--force", "in.mid", "sl/../victim.wav" }, "elsewhere/victim.wav", "in.mid" },
    KernelPath { "Input", { "sl/../in.mid", "renders/out.wav" }, "renders/out.wav", "elsewhere/in.mid" },
    KernelPath { "OutputFolder", { "in.mid", "--out-dir", "sl/.." }, "elsewhere/in.wav", "in.mid" },
    KernelPath { "List", { "--files-from", "sl/../list.txt", "--out-dir", "renders" }, "renders/in.wav", "elsewhere/in.mid" }),
    [] (const auto& test) { return test.param.name; });
// clang-format on

// The groove at a name of the bytes given, which a juce::File cannot hold.
std::string grooveAt (const ScratchFolder& folder, const std::string& name)
{
    return writeFileAt (at (folder, name), bytesOf (writeHits (folder.get ("groove.mid"), 0, 3)));
}

TEST (NamesAsBytes, MakeOutputsOfTheSameBytesAndShowThemEscaped)
{
    struct Case
    {
        std::string name;
        std::function<Arguments (const ScratchFolder&)> arguments;
        std::string written, shown;
    };

    // The names in renders/: what they are written as, and what the summary shows.
    const std::vector<Case> cases {
        { "a batch", [] (const ScratchFolder& f) { return Arguments { grooveAt (f, "caf\xe9.mid"), "--out-dir", at (f, "renders") }; },
          "caf\xe9.wav", "caf\\xe9.wav: " },
        { "one file", [] (const ScratchFolder& f) { return Arguments { grooveAt (f, "in.mid"), at (f, "renders/\xff\xfe.wav") }; },
          "\xff\xfe.wav", "\\xff\\xfe.wav: " },
    };

    for (const auto& [name, arguments, written, shown] : cases)
    {
        SCOPED_TRACE (name);
        ScratchFolder folder;
        folder.get ("renders").createDirectory();

        const auto run = runRenderer (withPlugin (arguments (folder)));

        ASSERT_EQ (run.exitStatus, 0) << run.err;
        EXPECT_EQ (namesIn (folder.get ("renders")), std::vector<std::string> { written });
        EXPECT_TRUE (bytesAt (at (folder, "renders/" + written)) == renderedAlone (folder, "groove.mid"));
        EXPECT_EQ (run.out.rfind (resolved (folder.get ("renders")) + "/" + shown, 0), 0u) << run.out;
    }
}
} // namespace
