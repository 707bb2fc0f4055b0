#pragma once

#include "FileArgument.h"
#include "GeneralMidiDrums.h"
#include "InputList.h"
#include "RenderBlocks.h"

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

// The extension of the audio files of a format, with its dot.
inline juce::String extensionOf (SampleFileFormat format)
{
    return format == SampleFileFormat::flac ? ".flac" : ".wav";
}
} // namespace quintarelo::render
