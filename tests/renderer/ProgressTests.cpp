// The progress bar: drawn on stderr when stderr is a terminal and the render takes over a
// second, rising to the end, and erased before the program ends.

#include "RendererRun.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <thread>
#include <unistd.h>

using namespace quintarelo::test;

TEST (ProgressBar, IsDrawnOnATerminalForALongRenderAndErased)
{
    int controller = -1, terminal = -1;
    char name[256] = {};
    ASSERT_EQ (::openpty (&controller, &terminal, name, nullptr, nullptr), 0);

    // What the terminal shows, read until the renderer, the last to hold it, lets it go.
    std::string shown;
    std::thread reader ([&] {
        char buffer[4096];

        for (ssize_t n; (n = ::read (controller, buffer, sizeof (buffer))) > 0;)
            shown.append (buffer, (size_t) n);
    });

    ScratchFolder folder;
    const auto pid = startRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--block", "1", "--tail", "600",
                                      pathOf (writeHits (folder.get ("in.mid"), 0, 4)), folder.path ("out.wav") },
                                    juce::File (name));
    ::close (terminal);
    const auto run = waitForRenderer (pid);
    reader.join();
    ::close (controller);

    ASSERT_EQ (run.exitStatus, 0);
    EXPECT_NE (shown.find ("\r[#"), std::string::npos) << shown;
    EXPECT_NE (shown.find ("%"), std::string::npos);
    EXPECT_EQ (shown.substr (shown.size() - 4), "\r\033[K") << "erased at the end";
}
