// Outputs that are streams, not files: standard output ("-"), a FIFO, a link to an open
// descriptor, a character device. Each gets the bytes a file would, written in order, and is
// never replaced, with --force or without; standard input ("-") is read as a file would be.

#include "RendererRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{
mode_t kindOf (const juce::File& file)
{
    struct stat status = {};
    return ::lstat (pathOf (file).c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

std::vector<std::string> renderArguments (const juce::File& input, const std::string& output, std::vector<std::string> options = {})
{
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });
    options.insert (options.end(), { pathOf (input), output });
    return options;
}

// The bytes of the same render into a file.
juce::MemoryBlock renderedIntoAFile (const ScratchFolder& folder, const juce::File& input, std::vector<std::string> options)
{
    const auto file = folder.get ("reference.wav");
    options.push_back ("--force");
    EXPECT_EQ (runRenderer (renderArguments (input, pathOf (file), options)).exitStatus, 0);
    return bytesOf (file);
}

// A render's length known before it starts, with a fixed tail, and known only at its end, on
// until the kit falls silent, when the bytes wait in a temporary file before they go.
const std::vector<std::string> fixedTail { "--tail", "0.5" }, untilSilent;

// What a stream case renders into, and what reached the other end.
struct Stream
{
    std::string output;                      // as the command line names it
    std::function<juce::MemoryBlock()> read; // what the stream carried, once the render is done; none where it goes nowhere
    juce::File node;                         // the name that must still be what it was; none for "-"
};

struct StreamCase
{
    std::string name;
    std::function<std::optional<Stream> (const ScratchFolder&, const juce::File& standardOutput)> make; // none: skip
    bool summaryOnStandardError;
};

void PrintTo (const StreamCase& c, std::ostream* os) { *os << c.name; }

// Reads a FIFO on a thread of its own. It keeps a writer's end open itself, so that opening the
// FIFO waits for no one and what it read ends when finish() closes that end, whether or not the
// renderer wrote into the FIFO.
class FifoReader
{
public:
    explicit FifoReader (const juce::File& fifo)
        : keptOpen (::open (pathOf (fifo).c_str(), O_RDWR)), descriptor (::open (pathOf (fifo).c_str(), O_RDONLY)),
          reader ([this] {
              char buffer[65536];

              for (ssize_t n; descriptor >= 0 && (n = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
                  bytes.append (buffer, (size_t) n);
          })
    {
    }

    ~FifoReader()
    {
        finish();
        ::close (descriptor);
    }

    juce::MemoryBlock finish()
    {
        if (keptOpen >= 0)
            ::close (std::exchange (keptOpen, -1));

        if (reader.joinable())
            reader.join();

        return bytes;
    }

private:
    int keptOpen, descriptor;
    juce::MemoryBlock bytes;
    std::thread reader;
};

std::vector<StreamCase> streamCases()
{
    return {
        { "StandardOutput",
          [] (const ScratchFolder&, const juce::File& standardOutput) {
              return Stream { "-", [standardOutput] { return bytesOf (standardOutput); }, {} };
          },
          true },
        { "Fifo",
          [] (const ScratchFolder& folder, const juce::File&) {
              const auto fifo = folder.get ("out.wav");
              EXPECT_EQ (::mkfifo (pathOf (fifo).c_str(), 0644), 0);
              auto reader = std::make_shared<FifoReader> (fifo);
              return Stream { pathOf (fifo), [reader] { return reader->finish(); }, fifo };
          },
          false },
        // As /dev/stdout is: a name that, as root, must not be replaced by a file of its own.
        { "LinkToAnOpenDescriptor",
          [] (const ScratchFolder& folder, const juce::File& standardOutput) {
              const auto link = folder.get ("stdout.wav");
              EXPECT_EQ (::symlink ("/proc/self/fd/1", pathOf (link).c_str()), 0);
              return Stream { pathOf (link), [standardOutput] { return bytesOf (standardOutput); }, link };
          },
          true },
        // As /dev/null is, made where only root can make it.
        { "CharacterDevice",
          [] (const ScratchFolder& folder, const juce::File&) -> std::optional<Stream> {
              const auto device = folder.get ("null.wav");

              if (::mknod (pathOf (device).c_str(), S_IFCHR | 0666, makedev (1, 3)) != 0)
                  return std::nullopt;

              return Stream { pathOf (device), {}, device };
          },
          false },
    };
}

class StreamOutputs : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P (StreamOutputs, GetTheBytesOfAFileAndStayWhatTheyWere)
{
    const auto& streamCase = GetParam();
    ScratchFolder reference;
    const auto input = writeHits (reference.get ("in.mid"), 0, 6);

    const auto withFixedTail = renderedIntoAFile (reference, input, fixedTail), withTailUntilSilent = renderedIntoAFile (reference, input, untilSilent);

    for (const auto& [tail, force] : { std::pair { fixedTail, false }, std::pair { untilSilent, false }, std::pair { untilSilent, true } })
    {
        SCOPED_TRACE ((tail.empty() ? "until silent" : "with --tail") + std::string (force ? ", with --force" : ", without --force"));
        const auto& expected = tail.empty() ? withTailUntilSilent : withFixedTail;
        ScratchFolder folder;
        const auto standardOutput = writeFile (folder.get ("standard-output"), {});
        const auto stream = streamCase.make (folder, standardOutput);

        if (! stream)
            GTEST_SKIP() << "this machine cannot make the node";

        auto options = tail;

        if (force)
            options.push_back ("--force");

        const auto kind = kindOf (stream->node);
        const auto before = namesIn (folder.getFolder());
        const auto run = runRendererOnStreams (renderArguments (input, stream->output, options), juce::File ("/dev/null"), standardOutput);
        ASSERT_EQ (run.exitStatus, 0) << run.err;

        if (stream->node != juce::File())
        {
            EXPECT_EQ (kindOf (stream->node), kind) << "the name was replaced";
            EXPECT_EQ (namesIn (folder.getFolder()), before) << "a file was made beside it";
        }

        if (stream->read)
        {
            const auto carried = stream->read();
            EXPECT_TRUE (carried == expected) << carried.getSize() << " bytes, not the file's " << expected.getSize();
        }

        // Where standard output carries the audio, by any name, the summary goes to stderr.
        EXPECT_EQ (run.err.find (" s at 44100 Hz, 24-bit, ") != std::string::npos, streamCase.summaryOnStandardError) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, StreamOutputs, ::testing::ValuesIn (streamCases()), [] (const auto& test) { return test.param.name; });

// FLAC into a regular file through standard output. Sent there, after other bytes or not, it is
// the file the renderer writes of its own, with the checksum and the frame sizes that its header
// is given at the end, and the descriptor is left after it. Appended, where every write goes to
// the end, and through a pipe, it is written in order, and its header gives neither.
struct FlacThroughStandardOutput
{
    std::string name;
    std::string script; // of sh, which runs "$@" into the file "$output"
    std::string before, after;
    bool canGoBack;
};

void PrintTo (const FlacThroughStandardOutput& c, std::ostream* os) { *os << c.name; }

class FlacIntoAFile : public ::testing::TestWithParam<FlacThroughStandardOutput>
{
};

TEST_P (FlacIntoAFile, GetsItsChecksumWhereItCanGoBack)
{
    const auto& c = GetParam();
    ScratchFolder folder;
    const auto input = writeHits (folder.get ("in.mid"), 0, 6);
    const auto named = folder.get ("named.flac");
    // A fixed tail, with which the header is written before the samples as they are played, rather
    // than a whole file put together first.
    ASSERT_EQ (runRenderer (renderArguments (input, pathOf (named), { "--tail", "0.5" })).exitStatus, 0);

    std::vector<std::string> command { "sh", "-c", "output=$1; shift; " + c.script, "sh", folder.path ("out"), QUINTARELO_RENDERER_PATH };
    const auto toStandardOutput = renderArguments (input, "-", { "--tail", "0.5", "--format", "flac" });
    command.insert (command.end(), toStandardOutput.begin(), toStandardOutput.end());
    const auto run = runCommand (command);
    ASSERT_EQ (run.exitStatus, 0) << run.err;

    const auto written = bytesOf (folder.get ("out"));
    const std::string out (static_cast<const char*> (written.getData()), written.getSize());
    ASSERT_GE (out.size(), c.before.size() + c.after.size());
    EXPECT_EQ (out.substr (0, c.before.size()), c.before);
    EXPECT_EQ (out.substr (out.size() - c.after.size()), c.after);
    const auto stream = writeFile (folder.get ("stream.flac"), juce::MemoryBlock (out.data() + c.before.size(), out.size() - c.before.size() - c.after.size()));

    const auto checked = runCommand ({ "flac", "--test", "--silent", pathOf (stream) });
    EXPECT_EQ (checked.exitStatus, 0) << checked.err;
    const auto checksum = runCommand ({ "metaflac", "--show-md5sum", pathOf (stream) }).out;
    EXPECT_EQ (checksum == "00000000000000000000000000000000\n", ! c.canGoBack) << checksum;

    if (c.canGoBack)
    {
        EXPECT_TRUE (bytesOf (stream) == bytesOf (named));
    }
    else
    {
        for (const auto& flac : { stream, named })
            ASSERT_EQ (runCommand ({ "flac", "--decode", "--silent", "--force-raw-format", "--endian=little", "--sign=signed", pathOf (flac) }).exitStatus, 0);

        EXPECT_TRUE (bytesOf (stream.withFileExtension ("raw")) == bytesOf (named.withFileExtension ("raw")));
    }
}

INSTANTIATE_TEST_SUITE_P (Ways,
                          FlacIntoAFile,
                          ::testing::Values (FlacThroughStandardOutput { "SentIntoIt", "\"$@\" > \"$output\"", "", "", true },
                                             FlacThroughStandardOutput { "AmidOtherWrites", "{ printf head; \"$@\"; printf tail; } > \"$output\"", "head", "tail", true },
                                             FlacThroughStandardOutput { "Appended", "printf head > \"$output\"; \"$@\" >> \"$output\"", "head", "", false },
                                             FlacThroughStandardOutput { "ThroughAPipe", "\"$@\" | cat > \"$output\"", "", "", false }),
                          [] (const auto& test) { return test.param.name; });

TEST (StandardInput, IsReadAsTheFileWouldBe)
{
    ScratchFolder folder;
    const auto input = writeHits (folder.get ("in.mid"), 3, 5);
    const auto expected = renderedIntoAFile (folder, input, fixedTail);

    const auto run = runRendererOnStreams ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5", "-", folder.path ("out.wav") }, input,
                                           folder.get ("standard-output"));
    ASSERT_EQ (run.exitStatus, 0) << run.err;
    EXPECT_TRUE (bytesOf (folder.get ("out.wav")) == expected);
}

// A terminal would show the audio's bytes; nothing is rendered.
TEST (StandardOutput, ThatIsATerminalIsRefused)
{
    int controller = -1, terminal = -1;
    char name[256] = {};
    ASSERT_EQ (::openpty (&controller, &terminal, name, nullptr, nullptr), 0);

    ScratchFolder folder;
    const auto run = runRendererOnStreams (renderArguments (writeHits (folder.get ("in.mid"), 0, 2), "-", fixedTail), juce::File ("/dev/null"),
                                           juce::File (name));
    ::close (terminal);
    ::close (controller);

    EXPECT_EQ (run.exitStatus, 2);
    EXPECT_EQ (run.err, "quintarelo-render: standard output is a terminal: send it into a file or a pipe\n");
}
} // namespace

//==============================================================================
// Standard streams closed before the renderer starts, as a shell's `>&-` closes them. Nothing the
// renderer opens takes their place: "-", or a link, for a closed one is refused with one line,
// and what would have been printed on one goes nowhere, however much, without waiting for
// anyone to read it.
namespace
{
struct ClosedStreams
{
    std::string name;
    std::string closing; // the shell's redirections
    std::function<std::vector<std::string> (const ScratchFolder&)> arguments;
    int exitStatus;
    std::string message; // the line on stderr, if any
};

void PrintTo (const ClosedStreams& c, std::ostream* os) { *os << c.name; }

std::string inputIn (const ScratchFolder& folder) { return pathOf (writeHits (folder.get ("in.mid"), 0, 6)); }

// A batch that prints a line for each of thousands of files, far more than a pipe or a socket
// holds: every output already there, kept, or every input missing. The kept ones are links to one
// render made with the options the case runs with, which a resume keeps.
std::vector<std::string> thousandsOfLines (const ScratchFolder& folder, bool outputsThere)
{
    const auto out = folder.get ("out");
    out.createDirectory();
    const auto made = folder.get ("made.wav");

    if (outputsThere)
        EXPECT_EQ (runRenderer (renderArguments (writeHits (folder.get ("made.mid"), 0, 2), pathOf (made), { "--tail", "0.5" })).exitStatus, 0);

    juce::String list;

    for (int i = 0; i < 3000; ++i)
    {
        const auto name = juce::String::repeatedString ("long-name-", 12) + juce::String (i);
        list << folder.path ("in/" + name + ".mid") << "\n";

        if (outputsThere)
            EXPECT_EQ (::link (pathOf (made).c_str(), pathOf (out.getChildFile (name + ".wav")).c_str()), 0);
    }

    const auto listFile = writeFile (folder.get ("list.txt"), juce::MemoryBlock (list.toRawUTF8(), list.getNumBytesAsUTF8()));
    return { "--files-from", pathOf (listFile), "--out-dir", pathOf (out), "--skip-existing" };
}

class ClosedStandardStreams : public ::testing::TestWithParam<ClosedStreams>
{
};

TEST_P (ClosedStandardStreams, TakeNothingAndHoldNothingUp)
{
    const auto& closed = GetParam();
    ScratchFolder folder;
    auto arguments = closed.arguments (folder);
    arguments.insert (arguments.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5" });

    // A renderer that waits for a reader that never comes is stopped, and fails the case.
    const auto run = runRendererUnder ({ "timeout", "20", "sh", "-c", "exec \"$@\" " + closed.closing, "sh" }, arguments);

    EXPECT_EQ (run.exitStatus, closed.exitStatus) << run.err;
    EXPECT_EQ (run.err, closed.message.empty() ? "" : "quintarelo-render: " + closed.message + "\n");
    EXPECT_FALSE (folder.get ("out.wav").exists());
}

std::vector<ClosedStreams> closedStreams()
{
    const auto toStandardOutput = "- names standard output, which was closed: nothing could receive what is written into it";

    return {
        { "AudioIntoStandardOutput", ">&-", [] (const ScratchFolder& f) { return std::vector<std::string> { inputIn (f), "-" }; }, 2, toStandardOutput },
        { "PictureIntoStandardOutput", ">&-",
          [] (const ScratchFolder& f) { return std::vector<std::string> { "--picture", "-", inputIn (f), f.path ("out.wav") }; }, 2, toStandardOutput },
        { "AudioIntoALinkToStandardOutput", ">&-", [] (const ScratchFolder& f) { return std::vector<std::string> { inputIn (f), "/dev/stdout" }; }, 2,
          "/dev/stdout names standard output, which was closed: nothing could receive what is written into it" },
        { "MidiFromStandardInput", "<&-", [] (const ScratchFolder& f) { return std::vector<std::string> { "-", f.path ("out.wav") }; }, 2,
          "- names standard input, which was closed: nothing could be read from it" },
        { "ListFromStandardInput", "<&-",
          [] (const ScratchFolder& f) { return std::vector<std::string> { "--files-from", "-", "--out-dir", pathOf (f.getFolder()) }; }, 2,
          "- names standard input, which was closed: nothing could be read from it" },
        { "SummariesOfABatch", ">&-", [] (const ScratchFolder& f) { return thousandsOfLines (f, true); }, 0, "" },
        { "FailuresOfABatch", "2>&-", [] (const ScratchFolder& f) { return thousandsOfLines (f, false); }, 1, "" },
    };
}

INSTANTIATE_TEST_SUITE_P (Table, ClosedStandardStreams, ::testing::ValuesIn (closedStreams()), [] (const auto& test) { return test.param.name; });
} // namespace
