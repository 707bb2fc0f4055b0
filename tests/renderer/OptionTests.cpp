// The command lines the renderer accepts, read in-process, in the forms its options have always
// taken: values after a space or an equals sign, in base 10 whatever their leading zeros, the
// last of an option given twice, options after the file names.

#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quintarelo::render;

namespace
{
struct Accepted
{
    std::string name;
    std::vector<juce::String> arguments;              // after --plugin kit.vst3
    std::function<void (RenderOptions&)> fromDefault; // what they change in the defaults
};

void PrintTo (const Accepted& c, std::ostream* os) { *os << c.name; }

juce::File here (const char* name) { return juce::File::getCurrentWorkingDirectory().getChildFile (name); }

// One render of in.mid into out.wav, the defaults as --help states them.
RenderOptions oneFile()
{
    RenderOptions options;
    options.plugin = here ("kit.vst3");
    options.input = { here ("in.mid") };
    options.output = { here ("out.wav") };
    return options;
}

// Every field, named, so that a difference shows which.
std::vector<std::string> fieldsOf (const RenderOptions& o)
{
    juce::StringArray inputs;

    for (const auto& input : o.inputs)
        inputs.add (input.getFullPathName());

    const auto named = [] (const FileArgument& file) { return (file.isStandardStream() ? juce::String ("- ") : juce::String()) + file.name(); };

    return { "plugin " + o.plugin.getFullPathName().toStdString(),
             "input " + named (o.input).toStdString(),
             "output " + named (o.output).toStdString(),
             "picture " + named (o.picture).toStdString(),
             "inputs " + inputs.joinIntoString (" ").toStdString(),
             "outputFolder " + o.outputFolder.getFullPathName().toStdString(),
             "inputList " + named (o.inputList).toStdString(),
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
          [] (RenderOptions& o) { o.force = true; o.picture = { here ("out.png") }; } },
        { "FixedBlocksGainAndTheGeneralMidiMap",
          { "--fixed-blocks", "--gain", "-6.5", "--map", "gm", "--skip-existing", "in.mid", "out.wav" },
          [] (RenderOptions& o) { o.fixedBlocks = true; o.gainDecibels = -6.5; o.noteMap = NoteMap::generalMidi; o.skipExisting = true; } },
        { "FlacByItsName", { "--bits", "16", "in.mid", "Out.FLAC" }, [] (RenderOptions& o) { o.bits = 16; o.output = { here ("Out.FLAC") }; o.format = SampleFileFormat::flac; } },
        { "FormatThatAgreesWithTheName", { "--format", "wav", "in.mid", "out.wav" }, [] (RenderOptions&) {} },
        { "StandardInputAndOutput", { "--format", "flac", "-", "-" }, [] (RenderOptions& o) { o.input = FileArgument::standardInput(); o.output = FileArgument::standardOutput(); o.format = SampleFileFormat::flac; } },
        { "AFileNamedDashIsGivenByItsPath", { "./-", "out.wav" }, [] (RenderOptions& o) { o.input = { here ("-") }; } },
        { "AStreamWithoutAnExtension", { "in.mid", "/dev/null" }, [] (RenderOptions& o) { o.output = { juce::File ("/dev/null") }; } },
        { "Version", { "--version" }, [] (RenderOptions& o) { o = {}; o.versionWanted = true; } },
        { "Batch",
          { "--out-dir", "renders", "a.mid", "b.mid", "--picture", "--jobs", "3" },
          [] (RenderOptions& o) {
              o.input = o.output = {};
              o.outputFolder = here ("renders");
              o.inputs = { here ("a.mid"), here ("b.mid") };
              o.picturesWanted = true;
              o.jobs = 3;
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
    juce::StringArray arguments { "--plugin", "kit.vst3" };

    for (const auto& argument : GetParam().arguments)
        arguments.add (argument);

    auto expected = oneFile();
    GetParam().fromDefault (expected);

    EXPECT_EQ (fieldsOf (parseOptions (arguments, {})), fieldsOf (expected));
}

INSTANTIATE_TEST_SUITE_P (Table, AcceptedCommandLines, ::testing::ValuesIn (accepted()), [] (const auto& test) { return test.param.name; });
} // namespace
