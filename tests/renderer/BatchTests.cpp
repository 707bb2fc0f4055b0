// Several MIDI files in one run into an output folder: every good file rendered as the
// single-file form renders it, a bad one reported with its reason and leaving nothing, and a
// folder that cannot be written failing every file.

#include "RendererRun.h"
#include "SyscallTrace.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <regex>
#include <sched.h>
#include <sys/stat.h>

using namespace quintarelo::test;
using namespace std::string_literals;

namespace
{
std::vector<std::string> batchArguments (std::vector<std::string> inputs, const juce::File& folder, std::vector<std::string> options = {})
{
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5" });
    options.insert (options.end(), inputs.begin(), inputs.end());
    options.insert (options.end(), { "--out-dir", pathOf (folder) });
    return options;
}

size_t linesIn (const std::string& text) { return (size_t) std::count (text.begin(), text.end(), '\n'); }

// Holds this thread, and so the renderers it starts, to the first core it may run on, for as
// long as it lives: a batch with more jobs than cores writes each file on the thread that plays it.
class OnOneCore
{
public:
    OnOneCore()
    {
        sched_getaffinity (0, sizeof (everyCore), &everyCore);
        cpu_set_t one;
        CPU_ZERO (&one);

        for (size_t cpu = 0; cpu < (size_t) CPU_SETSIZE; ++cpu)
        {
            if (CPU_ISSET (cpu, &everyCore))
            {
                CPU_SET (cpu, &one);
                break;
            }
        }

        sched_setaffinity (0, sizeof (one), &one);
    }

    ~OnOneCore() { sched_setaffinity (0, sizeof (everyCore), &everyCore); }

private:
    cpu_set_t everyCore;
};
} // namespace

TEST (Batch, RendersEveryGoodFileAsTheSingleFileFormDoesAndReportsTheBadOne)
{
    // Three jobs beside writing threads where there are cores to spare, and the same three
    // writing their own files on one core.
    for (const bool oneCore : { false, true })
    {
        SCOPED_TRACE (oneCore ? "on one core" : "on every core");
        ScratchFolder folder;
        const auto out = folder.get ("out");
        out.createDirectory();
        folder.get ("in").createDirectory();

        std::vector<std::string> inputs;

        for (int i = 0; i < 5; ++i)
            inputs.push_back (pathOf (writeHits (folder.get ("in/groove" + juce::String (i) + ".mid"), i, 4 + 3 * i)));

        // Third of six, so that files are rendered before and after it.
        inputs.insert (inputs.begin() + 2, pathOf (writeFile (folder.get ("in/broken.mid"), juce::MemoryBlock ("MThd", 4))));

        std::optional<OnOneCore> affinity;

        if (oneCore)
            affinity.emplace();

        const auto run = runRenderer (batchArguments (inputs, out, { "--jobs", "3" }));
        affinity.reset();

        EXPECT_EQ (run.exitStatus, 1);
        EXPECT_EQ (linesIn (run.out), 5u) << run.out;
        EXPECT_NE (run.err.find ("broken.mid: not a Standard MIDI File: bad header"), std::string::npos) << run.err;
        EXPECT_NE (run.err.find ("1 of 6 files failed"), std::string::npos) << run.err;
        EXPECT_EQ (linesIn (run.err), 2u) << run.err;

        EXPECT_EQ (namesIn (out), (std::vector<std::string> { "groove0.wav", "groove1.wav", "groove2.wav", "groove3.wav", "groove4.wav" }))
            << "nothing of the broken file, no temporary file";

        for (const juce::String name : { "groove0", "groove2", "groove4" })
        {
            const auto alone = folder.get (name + "-alone.wav");
            const auto input = folder.get ("in/" + name + ".mid");
            ASSERT_EQ (runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5", pathOf (input), pathOf (alone) }).exitStatus, 0);

            EXPECT_TRUE (bytesOf (out.getChildFile (name + ".wav")) == bytesOf (alone)) << name << ".wav differs from the single-file render";
        }
    }
}

// The line that ends stderr, for a batch of one file and of many.
TEST (Batch, SaysHowManyFilesFailed)
{
    struct Case
    {
        int good, broken;
        std::string line;
    };

    for (const auto& [good, broken, line] : { Case { 0, 1, "the only file failed" }, Case { 2, 1, "1 of 3 files failed" }, Case { 0, 3, "all 3 files failed" } })
    {
        SCOPED_TRACE (line);
        ScratchFolder folder;
        std::vector<std::string> inputs;

        for (int i = 0; i < good; ++i)
            inputs.push_back (pathOf (writeHits (folder.get ("good" + juce::String (i) + ".mid"), i, 2)));

        for (int i = 0; i < broken; ++i)
            inputs.push_back (pathOf (writeFile (folder.get ("broken" + juce::String (i) + ".mid"), juce::MemoryBlock ("MThd", 4))));

        const auto run = runRenderer (batchArguments (inputs, folder.getFolder()));

        EXPECT_EQ (run.exitStatus, 1);
        EXPECT_EQ (linesIn (run.err), (size_t) broken + 1) << run.err;
        EXPECT_TRUE (run.err.size() > line.size() && run.err.compare (run.err.size() - line.size() - 1, std::string::npos, line + "\n") == 0) << run.err;
    }
}

TEST (Batch, DrawsAPictureOfEveryFileWhenAsked)
{
    ScratchFolder folder;
    const auto inputs = { pathOf (writeHits (folder.get ("a.mid"), 0, 3)), pathOf (writeHits (folder.get ("b.mid"), 5, 6)) };

    const auto run = runRenderer (batchArguments (inputs, folder.getFolder(), { "--picture" }));

    EXPECT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_EQ (run.err, "");
    EXPECT_EQ (namesIn (folder.getFolder()), (std::vector<std::string> { "a.mid", "a.png", "a.wav", "b.mid", "b.png", "b.wav" }));

    for (const auto* name : { "a.png", "b.png" })
        EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.get (name)).isValid()) << name;
}

TEST (Batch, AFolderThatCannotBeWrittenFailsEveryFileWithItsReason)
{
    ScratchFolder folder;
    const auto inputs = { pathOf (writeHits (folder.get ("a.mid"), 0, 3)), pathOf (writeHits (folder.get ("b.mid"), 5, 6)) };

    const auto run = runRenderer (batchArguments (inputs, juce::File ("/proc")));

    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.out, "");
    EXPECT_NE (run.err.find ("/proc/a.wav: cannot write in /proc"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("/proc/b.wav: cannot write in /proc"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("all 2 files failed"), std::string::npos) << run.err;
    EXPECT_EQ (namesIn (folder.getFolder()), (std::vector<std::string> { "a.mid", "b.mid" }));
}

// Long renders with one-frame blocks, stopped part of the way into every job's WAV file.
TEST (Batch, AnInterruptLeavesNoFileOfAnyJob)
{
    for (const int signalNumber : { SIGINT, SIGKILL })
    {
        SCOPED_TRACE ("signal " + std::to_string (signalNumber));
        ScratchFolder folder;
        const auto out = folder.get ("out");
        out.createDirectory();
        std::vector<std::string> inputs;

        for (int i = 0; i < 4; ++i)
            inputs.push_back (pathOf (writeHits (folder.get ("long" + juce::String (i) + ".mid"), i, 2)));

        auto arguments = batchArguments (inputs, out, { "--jobs", "4", "--block", "1" });
        arguments[3] = "600"; // the tail
        const auto pid = startRenderer (arguments);
        ASSERT_GT (pid, 0);

        EXPECT_TRUE (waitUntilWritingFiles (pid, out, 4, 1 << 16)) << "not every job is writing its WAV file";

        ::kill (pid, signalNumber);
        const auto run = waitForRenderer (pid);

        EXPECT_EQ (run.signal, signalNumber);
        EXPECT_EQ (namesIn (out), std::vector<std::string>());
    }
}

// Every clash is named, each on a line of its own, before anything is rendered.
TEST (Batch, RefusesInputsThatWouldWriteTheSameFileNamingEveryClash)
{
    ScratchFolder folder;
    std::vector<std::string> inputs;

    for (const auto* name : { "one/x.mid", "one/y.mid", "two/x.mid", "two/y.midi", "three/y.MID", "z.mid" })
        inputs.push_back (pathOf (writeHits (folder.get (name), 0, 3)));

    const auto out = folder.get ("out");
    out.createDirectory();
    const auto run = runRenderer (batchArguments (inputs, out));

    EXPECT_EQ (run.exitStatus, 2);
    EXPECT_EQ (run.out, "");
    const auto xClash = inputs[0] + " and " + inputs[2] + " would both be rendered into " + pathOf (out) + "/x.wav";
    const auto yClash = inputs[1] + ", " + inputs[3] + " and " + inputs[4] + " would all be rendered into " + pathOf (out) + "/y.wav";
    EXPECT_EQ (run.err, "quintarelo-render: " + xClash + "\nquintarelo-render: " + yClash + "\n");
    EXPECT_EQ (namesIn (out), std::vector<std::string>());
}

// A list of inputs beside those on the command line, from a file or from standard input: one
// path a line, relative to the working folder, a byte-order mark, carriage returns and lines of
// blanks passed over; or, with --null, names of any bytes, each ended by a NUL byte.
TEST (Batch, RendersTheFilesAListNames)
{
    struct Case
    {
        std::string name;
        std::string list; // the listed names after in/, with what ends them
        std::vector<std::string> options;
        bool onStandardInput;
        std::vector<std::string> rendered;
    };

    const std::vector<Case> cases {
        { "lines in a file", "\xef\xbb\xbfin/listed0.mid\r\n\n  \n\t \r\nin/listed1.mid\n", {}, false, { "listed0.wav", "listed1.wav" } },
        { "lines on standard input", "in/listed0.mid\r\n \nin/listed1.mid", {}, true, { "listed0.wav", "listed1.wav" } },
        { "NUL-ended names on standard input", "in/ two\nlines .mid\0\0in/caf\xe9.mid"s, { "--null" }, true, { " two\nlines .wav", "caf\xe9.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder folder;
        folder.get ("in").createDirectory();
        const auto out = folder.get ("out");
        out.createDirectory();

        for (const auto* name : { "listed0.mid", "listed1.mid", " two\nlines .mid", "caf\xe9.mid" })
            writeFileAt (pathOf (folder.get ("in")) + "/" + name, bytesOf (writeHits (folder.get ("groove.mid"), 0, 2)));

        const auto given = pathOf (writeHits (folder.get ("given.mid"), 5, 2));
        const auto list = writeFile (folder.get ("list.txt"), juce::MemoryBlock (c.list.data(), c.list.size()));

        auto options = c.options;
        options.insert (options.end(), { "--files-from", c.onStandardInput ? "-" : pathOf (list) });
        auto arguments = batchArguments ({ given }, out, options);
        const auto run = c.onStandardInput ? runRendererOnStreams (arguments, list, folder.get ("summaries"), folder.getFolder())
                                           : runRenderer (arguments, {}, folder.getFolder());

        auto rendered = c.rendered;
        rendered.push_back ("given.wav");
        std::sort (rendered.begin(), rendered.end());

        EXPECT_EQ (run.exitStatus, 0) << run.err;
        EXPECT_EQ (namesIn (out), rendered);
    }
}

// Outputs that exist are kept as they are, so that an interrupted batch can be run again; the
// files with none of their outputs, or only some, are rendered as a fresh batch renders them, and
// each file's line says which were kept and which written.
TEST (Batch, WithSkipExistingKeepsWhatIsThereAndRendersTheRest)
{
    ScratchFolder folder;
    const auto fresh = folder.get ("fresh"), resumed = folder.get ("resumed");
    fresh.createDirectory();
    resumed.createDirectory();
    std::vector<std::string> inputs;

    for (int i = 0; i < 4; ++i)
        inputs.push_back (pathOf (writeHits (folder.get ("g" + juce::String (i) + ".mid"), i, 3)));

    ASSERT_EQ (runRenderer (batchArguments (inputs, fresh, { "--picture" })).exitStatus, 0);

    // g0 done, g1 without its picture, g2 its picture alone, g3 not begun, as the fresh batch made them.
    const auto inodeOf = [] (const juce::File& file) {
        struct stat status = {};
        return ::stat (file.getFullPathName().toRawUTF8(), &status) == 0 ? status.st_ino : 0;
    };

    std::map<std::string, ino_t> kept;

    for (const auto* name : { "g0.wav", "g0.png", "g1.wav", "g2.png" })
    {
        fresh.getChildFile (name).copyFileTo (resumed.getChildFile (name));
        kept[name] = inodeOf (resumed.getChildFile (name));
    }

    // One job, so that the lines come in the order of the inputs.
    const auto run = runRenderer (batchArguments (inputs, resumed, { "--picture", "--skip-existing", "--jobs", "1" }));
    EXPECT_EQ (run.exitStatus, 0) << run.err;

    const auto in = [&resumed] (const char* name) { return pathOf (resumed.getChildFile (name)); };
    const auto keptLine = ": exists, kept \\(--skip-existing\\)";
    const std::regex lines (in ("g0.wav") + keptLine + "\n" + in ("g1.wav") + keptLine + "; " + in ("g1.png") + ": written\n" + in ("g2.wav")
                            + ": [^\n]*x real time; " + in ("g2.png") + keptLine + "\n" + in ("g3.wav") + ": [^\n]*x real time\n");
    EXPECT_TRUE (std::regex_match (run.out, lines)) << run.out;

    for (const auto& [name, inode] : kept)
        EXPECT_EQ (inodeOf (resumed.getChildFile (name)), inode) << name << " was not kept";

    EXPECT_EQ (namesIn (resumed), namesIn (fresh));

    for (const auto* name : { "g1.png", "g2.wav", "g3.wav", "g3.png" })
        EXPECT_TRUE (bytesOf (resumed.getChildFile (name)) == bytesOf (fresh.getChildFile (name))) << name << " differs from a fresh batch's";
}

// Shares of one list, rendered one by one as a scheduler's tasks would: together they are the
// whole batch, each file in exactly one of them, whatever the order of the tasks.
TEST (Batch, InSharesRendersEachFileOnceAndTogetherTheWholeBatch)
{
    ScratchFolder folder;
    const auto whole = folder.get ("whole");
    whole.createDirectory();
    std::vector<std::string> inputs;

    for (int i = 0; i < 7; ++i)
        inputs.push_back (pathOf (writeHits (folder.get ("s" + juce::String (i) + ".mid"), i, 2)));

    ASSERT_EQ (runRenderer (batchArguments (inputs, whole)).exitStatus, 0);

    constexpr int numShares = 3;
    std::vector<std::string> inShares;

    for (const int share : { 2, 0, 1 })
    {
        const auto out = folder.get ("share" + juce::String (share));
        out.createDirectory();
        const auto run = runRenderer (batchArguments (inputs, out, { "--shard", std::to_string (share) + "/" + std::to_string (numShares) }));
        EXPECT_EQ (run.exitStatus, 0) << run.err;
        const auto names = namesIn (out);

        for (const auto& name : names)
        {
            inShares.push_back (name);
            EXPECT_TRUE (bytesOf (out.getChildFile (name)) == bytesOf (whole.getChildFile (name))) << name;
        }

        // The K-th share holds the inputs at K, K + N, K + 2N...
        ASSERT_FALSE (names.empty()) << "share " << share << " rendered nothing";
        EXPECT_EQ (names.front(), "s" + std::to_string (share) + ".wav");
    }

    std::sort (inShares.begin(), inShares.end());
    EXPECT_EQ (inShares, namesIn (whole));

    // More shares than files: the shares past the last file render nothing, and succeed.
    const auto empty = folder.get ("empty");
    empty.createDirectory();
    EXPECT_EQ (runRenderer (batchArguments (inputs, empty, { "--shard", "9/10" })).exitStatus, 0);
    EXPECT_EQ (namesIn (empty), std::vector<std::string>());
}

// With --quiet only what went wrong or needs a look: a failure, a warning and the count.
TEST (Batch, WhenQuietPrintsOnlyErrorsAndWarnings)
{
    ScratchFolder folder;
    const auto inputs = { pathOf (writeHits (folder.get ("loud.mid"), 0, 4)), pathOf (writeFile (folder.get ("broken.mid"), juce::MemoryBlock ("MThd", 4))) };

    const auto run = runRenderer (batchArguments (inputs, folder.getFolder(), { "--quiet", "--gain", "30" }));

    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.out, "");
    EXPECT_NE (run.err.find ("broken.mid: not a Standard MIDI File"), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("warning: " + folder.path ("loud.wav") + ": "), std::string::npos) << run.err;
    EXPECT_NE (run.err.find ("1 of 2 files failed"), std::string::npos) << run.err;
    EXPECT_EQ (linesIn (run.err), 3u) << run.err;
}

// Each file's line is printed and flushed as the file is done, so that a task stopped half-way,
// as a scheduler cancels one, leaves a log of the files it wrote: here the short file's line, and
// the file, while the long one still plays.
TEST (Batch, PrintsEachFilesLineAsItFinishes)
{
    ScratchFolder folder;
    const auto out = folder.get ("out");
    out.createDirectory();

    juce::MidiMessageSequence anHour;
    anHour.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100).withTimeStamp (960.0 * 3600.0));
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (anHour);

    const auto inputs = { pathOf (writeHits (folder.get ("short.mid"), 0, 2)), pathOf (writeMidiFile (folder.get ("long.mid"), midi, 0)) };
    // FLAC, which sets no room aside for the hour it will not reach.
    const auto log = folder.get ("log");
    const auto pid = startRenderer (batchArguments (inputs, out, { "--jobs", "1", "--block", "1", "--format", "flac" }), { {}, log, {} });
    ASSERT_GT (pid, 0);

    const auto line = pathOf (out) + "/short.flac: ";

    for (const auto start = juce::Time::getMillisecondCounter(); log.loadFileAsString().indexOf (line) < 0;)
    {
        if (juce::Time::getMillisecondCounter() - start > 20000)
            break;

        juce::Thread::sleep (5);
    }

    ::kill (pid, SIGTERM);
    const auto run = waitForRenderer (pid);

    EXPECT_EQ (run.signal, SIGTERM) << "the batch ended before it was stopped";
    EXPECT_EQ (log.loadFileAsString().toStdString().rfind (line, 0), 0u) << log.loadFileAsString();
    EXPECT_EQ (linesIn (log.loadFileAsString().toStdString()), 1u);
    EXPECT_EQ (namesIn (out), std::vector<std::string> { "short.flac" });
}

// One job plays every file on one instance and writes them all on one thread: the threads a batch
// starts, the plug-in's own included, do not grow with its files.
TEST (Batch, StartsNoThreadsForEachFile)
{
    if (const auto reason = whyStraceCannotTrace())
        GTEST_SKIP() << *reason;

    std::vector<size_t> threadsStarted;

    for (const int numFiles : { 2, 6 })
    {
        ScratchFolder folder;
        std::vector<std::string> inputs;

        for (int i = 0; i < numFiles; ++i)
            inputs.push_back (pathOf (writeHits (folder.get ("f" + juce::String (i) + ".mid"), i, 4)));

        // Long enough to be written beside the playing, wherever there are cores to spare.
        const auto traced = runRendererTraced (batchArguments (inputs, folder.getFolder(), { "--jobs", "1", "--tail", "4" }), "clone,clone3");
        ASSERT_EQ (traced.run.exitStatus, 0) << traced.run.err;
        threadsStarted.push_back ((size_t) std::count_if (traced.calls.begin(), traced.calls.end(), [] (const Syscall& call) { return call.result > 0; }));
    }

    EXPECT_EQ (threadsStarted[1], threadsStarted[0]) << "for 6 files against 2";
}
