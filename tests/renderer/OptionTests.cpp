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
    options.input = here ("in.mid");
    options.output = here ("out.wav");
    return options;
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
        { "Batch",
          { "--out-dir", "renders", "a.mid", "b.mid", "--picture", "--jobs", "3" },
          [] (RenderOptions& o) {
              o.input = o.output = juce::File();
              o.outputFolder = here ("renders");
              o.inputs = { here ("a.mid"), here ("b.mid") };
              o.picturesWanted = true;
              o.jobs = 3;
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
    const auto options = parseOptions (arguments, {});

    EXPECT_EQ (options.plugin, expected.plugin);
    EXPECT_EQ (options.input, expected.input);
    EXPECT_EQ (options.output, expected.output);
    EXPECT_EQ (options.picture, expected.picture);
    EXPECT_EQ (options.inputs, expected.inputs);
    EXPECT_EQ (options.outputFolder, expected.outputFolder);
    EXPECT_EQ (options.picturesWanted, expected.picturesWanted);
    EXPECT_EQ (options.jobs, expected.jobs);
    EXPECT_EQ (options.sampleRate, expected.sampleRate);
    EXPECT_EQ (options.blockSize, expected.blockSize);
    EXPECT_EQ (options.tailSeconds, expected.tailSeconds);
    EXPECT_EQ (options.bits, expected.bits);
    EXPECT_EQ (options.force, expected.force);
    EXPECT_FALSE (options.helpWanted);
}

INSTANTIATE_TEST_SUITE_P (Table, AcceptedCommandLines, ::testing::ValuesIn (accepted()), [] (const auto& test) { return test.param.name; });
} // namespace
