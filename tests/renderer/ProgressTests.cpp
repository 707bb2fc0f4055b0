// The progress bar: drawn on a terminal once the work has taken a second, redrawn at most every
// 100 ms, and erased before anything else is written; in-process on a clock the test sets, and
// through the real program on a pseudo-terminal, where the bar shows before the first block, the
// summary and each line of a batch end up alone on their lines, and --quiet draws nothing.

#include "ProgressAndSummary.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <mutex>
#include <optional>
#include <pty.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
// The bar's line for that many of its 40 places filled, at that percentage.
std::string barLine (int filled, int percent)
{
    return "\r[" + std::string ((size_t) filled, '#') + std::string ((size_t) (40 - filled), '-') + "] " + std::to_string (percent) + "%";
}

const std::string erased = "\r\033[K";

// One step of a bar's life: at a time after the bar was made, an update to a fraction or, with
// none, an erase; and what that writes on the terminal.
struct Step
{
    juce::uint32 millis;
    std::optional<double> fraction;
    std::string written;
};

struct BarCase
{
    std::string name;
    juce::uint32 madeAt;
    std::vector<Step> steps;
};

void PrintTo (const BarCase& c, std::ostream* os) { *os << c.name; }

class ProgressBarOnAClock : public ::testing::TestWithParam<BarCase>
{
};

TEST_P (ProgressBarOnAClock, DrawsOnlyWhenDueAndErasesWhatItDrew)
{
    const auto& barCase = GetParam();
    juce::uint32 now = barCase.madeAt;
    std::string written;
    ProgressBar bar ({ true, [&now] { return now; }, [&written] (const char* text) { written += text; } });

    for (const auto& step : barCase.steps)
    {
        SCOPED_TRACE ("at " + std::to_string (step.millis) + " ms");
        now = barCase.madeAt + step.millis;
        written.clear();

        if (step.fraction)
            bar.update (*step.fraction);
        else
            bar.erase();

        EXPECT_EQ (written, step.written);
    }
}

// clang-format off
const std::vector<Step> aLongRender {
    { 0,    0.1,          "" },                 // quiet for the first second
    { 999,  0.2,          "" },
    { 1000, 0.25,         barLine (10, 25) },
    { 1099, 0.3,          "" },                 // at most every 100 ms
    { 1100, 0.31,         barLine (12, 31) },
    { 1150, std::nullopt, erased },             // before a line is written
    { 1160, 0.5,          barLine (20, 50) },   // drawn again at once
    { 1170, std::nullopt, erased },
    { 1180, std::nullopt, "" },                 // nothing drawn, nothing to erase
    { 5000, 1.0,          barLine (40, 100) },
    { 5100, 1.25,         barLine (40, 100) },  // never past the end
    { 5200, std::nullopt, erased },
};
// clang-format on

INSTANTIATE_TEST_SUITE_P (Table,
                          ProgressBarOnAClock,
                          ::testing::Values (BarCase { "ALongRender", 12345, aLongRender },
                                             // The millisecond counter wraps after 49 days.
                                             BarCase { "AcrossTheCountersWrap", 0xffffffffu - 500, aLongRender },
                                             BarCase { "AShortRender", 7, { { 0, 0.0, "" }, { 400, 0.9, "" }, { 800, 1.0, "" }, { 801, std::nullopt, "" } } }),
                          [] (const auto& test) { return test.param.name; });

TEST (ProgressBar, DrawsNothingWhereThereIsNoTerminal)
{
    juce::uint32 now = 0;
    std::string written;
    ProgressBar bar ({ false, [&now] { return now; }, [&written] (const char* text) { written += text; } });

    for (now = 0; now < 5000; now += 100)
        bar.update (now / 5000.0);

    bar.erase();
    EXPECT_EQ (written, "");
}

//==============================================================================
// The lines a terminal shows after the text is written to it: a carriage return goes back to the
// line's start, ESC [ K erases from there to its end, a line feed starts the next line.
std::vector<std::string> screenOf (const std::string& text)
{
    std::vector<std::string> lines (1);
    size_t column = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        auto& line = lines.back();

        if (text[i] == '\r')
        {
            column = 0;
        }
        else if (text[i] == '\n')
        {
            lines.emplace_back();
            column = 0;
        }
        else if (text.compare (i, 3, "\033[K") == 0)
        {
            line.resize (std::min (line.size(), column));
            i += 2;
        }
        else
        {
            if (column >= line.size())
                line.resize (column + 1, ' ');

            line[column++] = text[i];
        }
    }

    if (lines.back().empty())
        lines.pop_back();

    return lines;
}

// A MIDI input that the renderer waits for until the test writes it: a FIFO held open for
// writing here, so that the renderer's opening of it waits for no one, and only here, so that
// closing it ends the input.
class AwaitedInput
{
public:
    explicit AwaitedInput (const juce::File& fifo) : file (fifo)
    {
        EXPECT_EQ (::mkfifo (pathOf (file).c_str(), 0600), 0);
        writer = ::open (pathOf (file).c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE (writer, 0);
    }

    ~AwaitedInput() { give ({}); }

    void give (const juce::MemoryBlock& midi)
    {
        if (writer < 0)
            return;

        EXPECT_EQ (::write (writer, midi.getData(), midi.getSize()), (ssize_t) midi.getSize());
        ::close (writer);
        writer = -1;
    }

    const juce::File file;

private:
    int writer = -1;
};

// The renderer with its stdout and stderr on a terminal, and what the terminal was shown.
class OnATerminal
{
public:
    explicit OnATerminal (const std::vector<std::string>& arguments, const juce::File& standardInput = {})
    {
        char name[256] = {};
        EXPECT_EQ (::openpty (&controller, &terminal, name, nullptr, nullptr), 0);
        reader = std::thread ([this] {
            char buffer[4096];

            for (ssize_t n; (n = ::read (controller, buffer, sizeof (buffer))) > 0;)
            {
                const std::scoped_lock hold (reading);
                shown.append (buffer, (size_t) n);
            }
        });

        pid = startRenderer (arguments, { standardInput, juce::File (name), juce::File (name) });
        ::close (terminal);
    }

    // Whether the terminal shows what is sought within a time far past the quiet second.
    bool waitToBeShown (const std::string& sought)
    {
        for (const auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < 10000; juce::Thread::sleep (10))
        {
            const std::scoped_lock hold (reading);

            if (shown.find (sought) != std::string::npos)
                return true;
        }

        return false;
    }

    // Waits for the renderer, the last to hold the terminal, to let it go.
    RunResult finish()
    {
        const auto run = waitForRenderer (pid);
        reader.join();
        ::close (controller);
        return run;
    }

    std::string shown;

private:
    int controller = -1, terminal = -1;
    pid_t pid = -1;
    std::mutex reading;
    std::thread reader;
};

// The renderer waits for its MIDI file on standard input for longer than the quiet second: the
// bar is up before anything is played, and at the end the summary stands alone on a clean line,
// the bar erased before it.
TEST (ProgressBar, ShowsFromTheStartOfARenderAndIsGoneBeforeTheSummary)
{
    ScratchFolder folder;
    AwaitedInput input (folder.get ("in.fifo"));
    const auto output = folder.path ("out.wav");
    OnATerminal terminal ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5", "-", output }, input.file);

    const auto barShown = terminal.waitToBeShown (barLine (0, 0));
    input.give (bytesOf (writeHits (folder.get ("in.mid"), 0, 4)));
    const auto run = terminal.finish();

    ASSERT_EQ (run.exitStatus, 0) << terminal.shown;
    EXPECT_TRUE (barShown) << "no bar while the input was awaited";

    const auto screen = screenOf (terminal.shown);
    ASSERT_EQ (screen.size(), 1u) << terminal.shown;
    EXPECT_EQ (screen[0].rfind (output + ": ", 0), 0u) << screen[0];
    EXPECT_EQ (screen[0].find ('%'), std::string::npos) << screen[0];
}

// A batch whose second file is awaited past the quiet second: its line, and the third's, are
// printed with the bar drawn, and each stands alone on its line.
TEST (ProgressBar, IsErasedBeforeEachLineOfABatch)
{
    ScratchFolder folder;
    const auto out = folder.get ("out");
    out.createDirectory();
    AwaitedInput awaited (folder.get ("b.mid"));
    const std::vector<std::string> inputs { pathOf (writeHits (folder.get ("a.mid"), 0, 2)), pathOf (awaited.file),
                                            pathOf (writeHits (folder.get ("c.mid"), 2, 2)) };

    std::vector<std::string> arguments { "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5", "--jobs", "1", "--out-dir", pathOf (out) };
    arguments.insert (arguments.end(), inputs.begin(), inputs.end());
    OnATerminal terminal (arguments);

    const auto barShown = terminal.waitToBeShown ("%");
    awaited.give (bytesOf (writeHits (folder.get ("b-given.mid"), 1, 2)));
    const auto run = terminal.finish();

    ASSERT_EQ (run.exitStatus, 0) << terminal.shown;
    EXPECT_TRUE (barShown) << "no bar while the second file was awaited";

    const auto screen = screenOf (terminal.shown);
    ASSERT_EQ (screen.size(), 3u) << terminal.shown;

    for (const auto* name : { "a", "b", "c" })
        EXPECT_EQ (screen[(size_t) (*name - 'a')].rfind (pathOf (out) + "/" + name + ".wav: ", 0), 0u) << terminal.shown;
}

// With --quiet nothing is drawn, however long the render waits, and no summary is printed.
TEST (ProgressBar, IsNeverDrawnWhenQuiet)
{
    ScratchFolder folder;
    AwaitedInput input (folder.get ("in.fifo"));
    OnATerminal terminal ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5", "--quiet", "-", folder.path ("out.wav") }, input.file);

    // Past the second after which a bar would be drawn.
    juce::Thread::sleep (1500);
    input.give (bytesOf (writeHits (folder.get ("in.mid"), 0, 4)));
    const auto run = terminal.finish();

    ASSERT_EQ (run.exitStatus, 0);
    EXPECT_EQ (terminal.shown, "") << "neither a bar nor a summary";
    EXPECT_TRUE (folder.get ("out.wav").existsAsFile());
}
} // namespace
