// The command lines the renderer accepts, read in-process, in the forms its options have always
// taken: values after a space or an equals sign, in base 10 whatever their leading zeros, the
// last of an option given twice, options after the file names; and the paths they name, as their
// bytes, resolved as the kernel resolves them.

#include "CommandLine.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace quintarelo::render;

namespace
{
struct Accepted
{
    std::string name;
    std::vector<std::string> arguments;               // after --plugin kit.vst3, in the folder of fixtureFiles
    std::function<void (RenderOptions&)> fromDefault; // what they change in the defaults
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Accepted; without it a failure would print the row as raw bytes.
void PrintTo (const Accepted& c, std::ostream* os) { *os << c.name; }

// What the command lines name, in the folder they are read in: sl/.. is elsewhere, the kernel's
// way, and ./in.mid another file than sl/../in.mid.
const std::vector<std::string> fixtureFiles { "kit.vst3/", "renders/", "elsewhere/deep/", "in.mid", "elsewhere/in.mid", "a.mid", "b.mid", "-", "caf\xe9.mid" };

// The folder the command lines are read in, as the kernel names it.
std::string& folderRead()
{
    static std::string folder;
    return folder;
}

// The name in that folder, made of its bytes: an expectation that knows nothing of how the
// renderer resolves a path.
FileArgument here (const std::string& name) { return FileArgument::inFolder (folderRead(), name); }

// One render of in.mid into out.wav, the defaults as --help states them.
RenderOptions oneFile()
{
    // Fields not set here keep the initial values RenderOptions gives them, so the expectation
    // follows those.
    RenderOptions options;
    options.plugin = here ("kit.vst3");
    options.input = here ("in.mid");
    options.output = here ("out.wav");
    return options;
}

// Every field, named, so that a difference shows which.
std::vector<std::string> fieldsOf (const RenderOptions& o)
{
    const auto named = [] (const FileArgument& file) { return file.isStandardStream() ? "- " + file.name().toStdString() : file.path(); };
    std::string inputs;

    for (const auto& input : o.inputs)
        inputs += named (input) + " ";

    return { "plugin " + named (o.plugin),
             "input " + named (o.input),
             "output " + named (o.output),
             "picture " + named (o.picture),
             "inputs " + inputs,
             "outputFolder " + named (o.outputFolder),
             "inputList " + named (o.inputList),
             "listSeparator " + std::to_string ((int) o.listSeparator),
             "picturesWanted " + std::to_string (o.picturesWanted),
             "jobs " + std::to_string (o.jobs),
             "shard " + std::to_string (o.shard.index) + "/" + std::to_string (o.shard.count),
             "sampleRate " + std::to_string (o.sampleRate),
             "blockSize " + std::to_string (o.blockSize),
             "fixedBlocks " + std::to_string (o.fixedBlocks),
             "tailSeconds " + (o.tailSeconds ? std::to_string (*o.tailSeconds) : std::string ("until silent")),
             "bits " + std::to_string (o.bits),
             "format " + std::to_string ((int) o.format),
             "gainDecibels " + std::to_string (o.gainDecibels),
             "noteMap " + std::to_string ((int) o.noteMap),
             "force " + std::to_string (o.force),
             "skipExisting " + std::to_string (o.skipExisting),
             "quiet " + std::to_string (o.quiet),
             "helpWanted " + std::to_string (o.helpWanted),
             "versionWanted " + std::to_string (o.versionWanted) };
}

std::vector<Accepted> accepted()
{
    return {
        { "Defaults", { "in.mid", "out.wav" }, [] (RenderOptions&) {} },
        { "ValuesAfterASpace",
          { "--rate", "48000", "--block", "64", "--tail", "0.5", "--bits", "32", "in.mid", "out.wav" },
          [] (RenderOptions& o) { o.sampleRate = 48000; o.blockSize = 64; o.tailSeconds = 0.5; o.bits = 32; } },
        { "ValuesAfterAnEqualsSign",
          { "--rate=8000", "--block=16384", "--tail=600", "--bits=16", "in.mid", "out.wav" },
          [] (RenderOptions& o) { o.sampleRate = 8000; o.blockSize = 16384; o.tailSeconds = 600; o.bits = 16; } },
        { "LeadingZerosAreStillBase10",
          { "--block", "010", "--rate", "044100", "--bits", "016", "--tail", "00.25", "in.mid", "out.wav" },
          [] (RenderOptions& o) { o.blockSize = 10; o.bits = 16; o.tailSeconds = 0.25; } },
        { "TailWithoutAWholePart", { "--tail", ".5", "in.mid", "out.wav" }, [] (RenderOptions& o) { o.tailSeconds = 0.5; } },
        { "TheLastOfTwoCounts", { "--rate", "8000", "--rate", "96000", "in.mid", "out.wav" }, [] (RenderOptions& o) { o.sampleRate = 96000; } },
        { "OptionsAfterTheFiles",
          { "in.mid", "out.wav", "--force", "--picture", "out.png" },
          [] (RenderOptions& o) { o.force = true; o.picture = here ("out.png"); } },
        { "FixedBlocksGainAndTheGeneralMidiMap",
          { "--fixed-blocks", "--gain", "-6.5", "--map", "gm", "--skip-existing", "in.mid", "out.wav" },
          [] (RenderOptions& o) { o.fixedBlocks = true; o.gainDecibels = -6.5; o.noteMap = NoteMap::generalMidi; o.skipExisting = true; } },
        { "FlacByItsName", { "--bits", "16", "in.mid", "Out.FLAC" }, [] (RenderOptions& o) { o.bits = 16; o.output = here ("Out.FLAC"); o.format = SampleFileFormat::flac; } },
        { "FormatThatAgreesWithTheName", { "--format", "wav", "in.mid", "out.wav" }, [] (RenderOptions&) {} },
        { "StandardInputAndOutput", { "--format", "flac", "-", "-" }, [] (RenderOptions& o) { o.input = FileArgument::standardInput(); o.output = FileArgument::standardOutput(); o.format = SampleFileFormat::flac; } },
        { "AFileNamedDashIsGivenByItsPath", { "./-", "out.wav" }, [] (RenderOptions& o) { o.input = here ("-"); } },
        { "AStreamWithoutAnExtension", { "in.mid", "/dev/null" }, [] (RenderOptions& o) { o.output = FileArgument::inFolder ("/dev", "null"); } },
        { "Version", { "--version" }, [] (RenderOptions& o) { o = {}; o.versionWanted = true; } },
        { "ShortVersion", { "-V" }, [] (RenderOptions& o) { o = {}; o.versionWanted = true; } },
        { "ShortHelp", { "-h" }, [] (RenderOptions& o) { o = {}; o.helpWanted = true; } },
        { "Quiet", { "--quiet", "in.mid", "out.wav" }, [] (RenderOptions& o) { o.quiet = true; } },
        // The kernel goes up from where the link led; taking ".." away as text would name ./in.mid.
        { "PathsThroughALinkThenUp",
          { "--picture", "sl/../out.png", "sl/../in.mid", "sl/../out.wav" },
          [] (RenderOptions& o) { o.input = here ("elsewhere/in.mid"); o.output = here ("elsewhere/out.wav"); o.picture = here ("elsewhere/out.png"); } },
        { "NamesThatAreNotUtf8", { "caf\xe9.mid", "caf\xe9.wav" }, [] (RenderOptions& o) { o.input = here ("caf\xe9.mid"); o.output = here ("caf\xe9.wav"); } },
        { "Batch",
          { "--out-dir", "renders", "a.mid", "b.mid", "--picture", "--jobs", "3" },
          [] (RenderOptions& o) {
              o.input = o.output = {};
              o.outputFolder = here ("renders");
              o.inputs = { here ("a.mid"), here ("b.mid") };
              o.picturesWanted = true;
              o.jobs = 3;
          } },
        { "BatchIntoAFolderThroughALinkThenUp",
          { "--out-dir", "sl/..", "sl/../in.mid", "--quiet" },
          [] (RenderOptions& o) {
              o.input = o.output = {};
              o.outputFolder = here ("elsewhere");
              o.inputs = { here ("elsewhere/in.mid") };
              o.quiet = true;
          } },
        { "BatchFromANulSeparatedList",
          { "--out-dir", "renders", "--files-from", "-", "--null" },
          [] (RenderOptions& o) {
              o.input = o.output = {};
              o.outputFolder = here ("renders");
              o.inputList = FileArgument::standardInput();
              o.listSeparator = ListSeparator::nul;
          } },
        { "BatchFromAListInShares",
          { "--out-dir", "renders", "--files-from", "-", "--shard", "3/8", "--format", "flac" },
          [] (RenderOptions& o) {
              o.input = o.output = {};
              o.outputFolder = here ("renders");
              o.inputList = FileArgument::standardInput();
              o.shard = { 3, 8 };
              o.format = SampleFileFormat::flac;
          } },
    };
}

class AcceptedCommandLines : public ::testing::TestWithParam<Accepted>
{
};

TEST_P (AcceptedCommandLines, GiveTheOptionsTheyName)
{
    const quintarelo::test::ScratchFolder folder;
    char resolved[PATH_MAX];
    ASSERT_NE (::realpath (quintarelo::test::pathOf (folder.getFolder()).c_str(), resolved), nullptr);
    folderRead() = resolved;

    for (const auto& name : fixtureFiles)
    {
        const std::filesystem::path path (folderRead() + "/" + name);

        if (name.back() == '/')
            std::filesystem::create_directories (path);
        else
            std::ofstream { path };
    }

    std::filesystem::create_directory_symlink ("elsewhere/deep", folderRead() + "/sl");

    std::vector<std::string> arguments { "--plugin", "kit.vst3" };
    arguments.insert (arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());

    auto expected = oneFile();
    GetParam().fromDefault (expected);

    // Read where a user would give them: relative to the working folder.
    const auto workingFolder = std::filesystem::current_path();
    std::filesystem::current_path (folderRead());
    const juce::ScopeGuard returning { [&workingFolder] { std::filesystem::current_path (workingFolder); } };

    EXPECT_EQ (fieldsOf (parseOptions (arguments, {})), fieldsOf (expected));
}

// The lambda names each test after its row, for example
// Table/AcceptedCommandLines.GiveTheOptionsTheyName/Batch, instead of by its index.
INSTANTIATE_TEST_SUITE_P (Table, AcceptedCommandLines, ::testing::ValuesIn (accepted()), [] (const auto& test) { return test.param.name; });
} // namespace
