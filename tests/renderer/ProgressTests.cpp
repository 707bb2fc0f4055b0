// The progress bar: drawn on a terminal once the work has taken a second, redrawn at most every
// 100 ms, and erased before anything else is written; in-process on a clock the test sets, and
// once through the real program on a pseudo-terminal, where the bar shows before the first block
// and the summary ends up alone on its line.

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

// The renderer, its stdout and stderr on a terminal, waits for its MIDI file on standard input
// for longer than the quiet second: the bar is up before anything is played, and at the end the
// summary stands alone on a clean line, the bar erased before it.
TEST (ProgressBar, ShowsFromTheStartOfARenderAndIsGoneBeforeTheSummary)
{
    int controller = -1, terminal = -1;
    char name[256] = {};
    ASSERT_EQ (::openpty (&controller, &terminal, name, nullptr, nullptr), 0);

    std::mutex reading;
    std::string shown;
    std::thread reader ([&] {
        char buffer[4096];

        for (ssize_t n; (n = ::read (controller, buffer, sizeof (buffer))) > 0;)
        {
            const std::scoped_lock hold (reading);
            shown.append (buffer, (size_t) n);
        }
    });

    ScratchFolder folder;
    const auto input = folder.get ("in.fifo");
    ASSERT_EQ (::mkfifo (pathOf (input).c_str(), 0600), 0);

    // Held open for writing here, so that the renderer's opening of it waits for no one, and only
    // here, so that closing it ends the input.
    const int inputWriter = ::open (pathOf (input).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE (inputWriter, 0);

    const auto output = folder.path ("out.wav");
    const auto pid = startRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "0.5", "-", output }, { input, juce::File (name), juce::File (name) });
    ::close (terminal);

    // The bar is due a second after the render starts, long before this gives up on it.
    const auto barShown = [&] {
        for (const auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < 10000; juce::Thread::sleep (10))
        {
            const std::scoped_lock hold (reading);

            if (shown.find (barLine (0, 0)) != std::string::npos)
                return true;
        }

        return false;
    }();

    const auto midi = bytesOf (writeHits (folder.get ("in.mid"), 0, 4));
    EXPECT_EQ (::write (inputWriter, midi.getData(), midi.getSize()), (ssize_t) midi.getSize());
    ::close (inputWriter);

    const auto run = waitForRenderer (pid);
    reader.join();
    ::close (controller);

    ASSERT_EQ (run.exitStatus, 0) << shown;
    EXPECT_TRUE (barShown) << "no bar while the input was awaited";

    const auto screen = screenOf (shown);
    ASSERT_EQ (screen.size(), 1u) << shown;
    EXPECT_EQ (screen[0].rfind (output + ": ", 0), 0u) << screen[0];
    EXPECT_EQ (screen[0].find ('%'), std::string::npos) << screen[0];
}
} // namespace
