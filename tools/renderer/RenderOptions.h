#pragma once

#include "FileArgument.h"
#include "GeneralMidiDrums.h"
#include "InputList.h"
#include "PluginSearch.h"
#include "RenderFailure.h"

#include <optional>
#include <vector>

namespace quintarelo::render
{
// The most files a batch renders at once.
constexpr int maxRenderJobs = 256;

// The most shares a batch's inputs can be split into.
constexpr int maxShards = 1000000;

// The values the options that take numbers accept, from low to high, both included: the command
// line's and the Python module's.
struct OptionRange
{
    double low, high;

    bool holds (double value) const noexcept { return value >= low && value <= high; }
};

constexpr OptionRange sampleRates { 8000, 384000 }, blockSizes { 1, 16384 }, tailsInSeconds { 0, 600 }, gainsInDecibels { -60, 60 };

// Without --tail, a render plays on after its last event until the instrument has been silent
// for this long, and ends where that silence began; but not past the longest tail.
constexpr double silenceThatEndsARender = 0.1;
constexpr double longestTailSeconds = 60.0;

// The kinds of file the audio is written as.
enum class SampleFileFormat
{
    wav,
    flac
};

// One of N fixed shares of a batch's inputs: those at positions K, K + N, K + 2N… of the list.
struct Shard
{
    int index = 0, count = 1;
};

struct RenderOptions
{
    FileArgument plugin;
    FileArgument input, output, picture, onsets;

    // A batch: every input into NAME.wav (and NAME.png when pictures are wanted, NAME.tsv when
    // onsets are) in the folder.
    std::vector<FileArgument> inputs;
    FileArgument outputFolder;
    // A list of further inputs, when given.
    FileArgument inputList;
    ListSeparator listSeparator = ListSeparator::newLine;
    bool picturesWanted = false;
    bool onsetsWanted = false;
    int jobs = 0; // files rendered at once; 0 for one per core
    Shard shard;

    bool isBatch() const noexcept { return outputFolder.isGiven(); }

    int sampleRate = 44100;
    int blockSize = 512;
    bool fixedBlocks = false;          // every block blockSize frames, events inside them at their offsets
    std::optional<double> tailSeconds; // after the last event; none: until the instrument falls silent
    int bits = 24;
    SampleFileFormat format = SampleFileFormat::wav;
    double gainDecibels = 0.0;
    NoteMap noteMap = NoteMap::asWritten;
    bool force = false;
    bool skipExisting = false;
    bool quiet = false; // only errors and warnings: no summary lines and no progress bar
    bool helpWanted = false;
    bool versionWanted = false;
};

// The --help text, made by the parser from its options.
juce::String usage (const PluginSearch& search);

// What --version prints.
juce::String versionLine();

// The extension of the audio files a batch writes, with its dot.
juce::String extensionOf (SampleFileFormat format);

// The format a file's extension names, if any.
std::optional<SampleFileFormat> formatNamedBy (const FileArgument& file);

// Throws a RenderFailure with usageExitStatus for an output whose name says no format, unless it
// is a stream, which takes --format.
void refuseUnnamedFormat (const FileArgument& output);

// Reads the arguments, after the program's name, as their bytes. Throws a RenderFailure with
// usageExitStatus for anything it cannot accept, a batch's --out-dir that is not a folder
// included, and for "-", or a name of a standard stream, where that stream was closed at start-up.
RenderOptions parseOptions (const std::vector<std::string>& arguments, const PluginSearch& search);
} // namespace quintarelo::render
