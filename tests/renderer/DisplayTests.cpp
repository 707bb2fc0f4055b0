// The renderer run with an X display, as on a desktop or under the suite's virtual display, while
// a window moves on it: it must not connect to the display nor start a process. Connected, the
// hosted plug-in's JUCE answers the window's moves by forking a settings reader from its
// message thread, a child that under AddressSanitizer can hang before it execs and outlive the
// renderer. strace -f records every connection and every process the renderer makes.

#include "RendererRun.h"
#include "SyscallTrace.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <atomic>
#include <cstdlib>
#include <thread>

using namespace quintarelo::test;

namespace
{
// Moves a window of its own to and fro on the display for as long as it lives, each move waited
// for, so that every client listening to the root window gets a stream of configure events. The
// window is never shown.
class MovingWindow
{
public:
    MovingWindow() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 8, 8, 0, 0, 0);
        mover = std::thread ([this] {
            for (int x = 0; ! stopping; x = (x + 1) % 64)
            {
                XMoveWindow (display, window, x, 0);
                XSync (display, False);
            }
        });
    }

    ~MovingWindow()
    {
        if (display == nullptr)
            return;

        stopping = true;
        mover.join();
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    bool isOpen() const noexcept { return display != nullptr; }

private:
    Display* display;
    Window window = 0;
    std::atomic<bool> stopping { false };
    std::thread mover;
};

struct TracedCalls
{
    juce::StringArray connections, newProcesses, programsRun;
};

// Sorts strace's lines: a clone without CLONE_THREAD makes a process, not a thread, and the
// first execve is strace starting the renderer.
TracedCalls readTrace (const juce::File& trace)
{
    TracedCalls calls;
    juce::StringArray lines;
    trace.readLines (lines);

    for (const auto& line : lines)
    {
        const auto call = line.fromFirstOccurrenceOf (" ", false, false).trimStart();

        if (call.startsWith ("connect("))
            calls.connections.add (line);
        else if (call.startsWith ("execve("))
            calls.programsRun.add (line);
        else if ((call.startsWith ("clone(") || call.startsWith ("clone3(") || call.startsWith ("fork(") || call.startsWith ("vfork("))
                 && ! call.contains ("CLONE_THREAD"))
            calls.newProcesses.add (line);
    }

    calls.programsRun.remove (0);
    return calls;
}

struct DisplayCase
{
    const char* name;
    std::vector<std::string> (*arguments) (const ScratchFolder&);
};

const DisplayCase displayCases[] = {
    { "one file and its picture", [] (const ScratchFolder& folder) -> std::vector<std::string> {
         return { folder.path ("hits.mid"), folder.path ("hits.wav"), "--picture", folder.path ("hits.png") };
     } },
    { "a batch of two files on two jobs", [] (const ScratchFolder& folder) -> std::vector<std::string> {
         writeHits (folder.get ("more hits.mid"), 0, 12);
         return { "--jobs", "2", folder.path ("hits.mid"), folder.path ("more hits.mid"), "--out-dir", pathOf (folder.getFolder()) };
     } },
};
} // namespace

TEST (RendererDisplay, ARenderWithADisplayConnectsToNothingAndStartsNoProcess)
{
    if (const auto reason = whyStraceCannotTrace())
        GTEST_SKIP() << *reason;

    ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "needs an X display: run the tests under scripts/with-display.sh";
    const MovingWindow movingWindow;
    ASSERT_TRUE (movingWindow.isOpen()) << "cannot open the display " << std::getenv ("DISPLAY");

    for (const auto& displayCase : displayCases)
    {
        SCOPED_TRACE (displayCase.name);
        const ScratchFolder folder;
        writeHits (folder.get ("hits.mid"), 0, 12); // every drum once, over three seconds
        const auto trace = folder.get ("trace");

        auto arguments = displayCase.arguments (folder);
        arguments.insert (arguments.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH });
        const auto run = runRendererUnder ({ "strace", "-f", "-qq", "-o", pathOf (trace),
                                             "-e", "trace=connect,execve,clone,clone3,fork,vfork" },
                                           arguments);
        ASSERT_EQ (run.exitStatus, 0) << "strace (scripts/install-packages.sh --tests installs it) and the renderer: " << run.err;

        const auto calls = readTrace (trace);
        EXPECT_TRUE (calls.connections.isEmpty()) << calls.connections.joinIntoString ("\n");
        EXPECT_TRUE (calls.newProcesses.isEmpty()) << calls.newProcesses.joinIntoString ("\n");
        EXPECT_TRUE (calls.programsRun.isEmpty()) << calls.programsRun.joinIntoString ("\n");
    }
}
