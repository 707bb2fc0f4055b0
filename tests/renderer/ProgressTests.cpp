// The progress bar: drawn on stderr when stderr is a terminal and the render takes over a
// second, rising to the end, erased before the program ends and before each line a batch prints
// beside it, and never drawn with --quiet.

#include "RendererRun.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{
// What a terminal shows while the renderer runs with stderr on it, and stdout too when asked:
// the bytes as written, the terminal raw so that it adds no carriage returns of its own.
std::string shownOnATerminal (const std::vector<std::string>& arguments, bool standardOutputToo, RunResult& run)
{
    int controller = -1, terminal = -1;
    char name[256] = {};
    termios raw {};
    ::cfmakeraw (&raw);
    EXPECT_EQ (::openpty (&controller, &terminal, name, &raw, nullptr), 0);

    // Read until the renderer, the last to hold the terminal, lets it go.
    std::string shown;
    std::thread reader ([&] {
        char buffer[4096];

        for (ssize_t n; (n = ::read (controller, buffer, sizeof (buffer))) > 0;)
            shown.append (buffer, (size_t) n);
    });

    const auto pid = startRenderer (arguments, juce::File (name), standardOutputToo ? juce::File (name) : juce::File());
    ::close (terminal);
    run = waitForRenderer (pid);
    reader.join();
    ::close (controller);
    return shown;
}

// A render of 600 s in one-frame blocks, which takes over a second.
std::vector<std::string> longRender (const ScratchFolder& folder, std::vector<std::string> options)
{
    options.insert (options.end(), { "--plugin", QUINTARELO_BUNDLE_PATH, "--block", "1", "--tail", "600",
                                     pathOf (writeHits (folder.get ("in.mid"), 0, 4)), folder.path ("out.wav") });
    return options;
}
} // namespace

TEST (ProgressBar, IsDrawnOnATerminalForALongRenderAndErased)
{
    ScratchFolder folder;
    RunResult run;
    const auto shown = shownOnATerminal (longRender (folder, {}), false, run);

    ASSERT_EQ (run.exitStatus, 0);
    EXPECT_NE (shown.find ("\r[#"), std::string::npos) << shown;
    EXPECT_NE (shown.find ("%"), std::string::npos);
    EXPECT_EQ (shown.substr (shown.size() - 4), "\r\033[K") << "erased at the end";
}

TEST (ProgressBar, IsNeverDrawnWhenQuiet)
{
    ScratchFolder folder;
    RunResult run;
    const auto shown = shownOnATerminal (longRender (folder, { "--quiet" }), true, run);

    ASSERT_EQ (run.exitStatus, 0);
    EXPECT_EQ (shown, "") << "neither a bar nor a summary";
}

// Each line starts where the bar was erased, and holds nothing of it: the single form's summary,
// and the lines of a batch of four files one after the other, each taking half a second, so that
// the last ones finish with the bar drawn.
TEST (ProgressBar, IsErasedBeforeEachLine)
{
    for (const bool batch : { false, true })
    {
        SCOPED_TRACE (batch ? "a batch" : "one file");
        ScratchFolder folder;
        const auto out = folder.get ("out");
        out.createDirectory();
        std::vector<std::string> arguments { "--plugin", QUINTARELO_BUNDLE_PATH, "--block", "1", "--tail", batch ? "200" : "600" };

        for (int i = 0; i < (batch ? 4 : 1); ++i)
            arguments.push_back (pathOf (writeHits (folder.get ("in" + juce::String (i) + ".mid"), i, 2)));

        arguments.insert (arguments.end(), { batch ? "--out-dir" : pathOf (out.getChildFile ("in0.wav")) });

        if (batch)
            arguments.insert (arguments.end(), { pathOf (out), "--jobs", "1" });

        RunResult run;
        const auto shown = shownOnATerminal (arguments, true, run);
        ASSERT_EQ (run.exitStatus, 0);
        EXPECT_NE (shown.find ("\r[#"), std::string::npos) << shown;

        size_t summaries = 0, afterTheBar = 0;
        const auto erase = std::string ("\r\033[K");

        for (const auto& line : juce::StringArray::fromTokens (shown, "\n", ""))
        {
            if (! line.contains (" s at 44100 Hz"))
                continue;

            ++summaries;
            const auto text = line.toStdString();
            const auto lastReturn = text.rfind ('\r');

            if (lastReturn != std::string::npos)
            {
                EXPECT_EQ (text.substr (lastReturn, erase.size()), erase) << text;
                ++afterTheBar;
            }

            EXPECT_EQ (text.find (pathOf (out)), lastReturn == std::string::npos ? 0 : lastReturn + erase.size()) << text;
        }

        EXPECT_EQ (summaries, batch ? 4u : 1u) << shown;
        EXPECT_GT (afterTheBar, 0u) << "no line was printed with the bar drawn";
    }
}
