// The editor opened and closed over and over while the audio thread plays notes: playback must
// not change by a bit, and nothing the views take may stay behind.

#include "HostedEditorWindow.h"
#include "HostedKit.h"
#include "MessageLoop.h"
#include "PanelScreenshot.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <iostream>
#include <memory>

using namespace quintarelo::test;

namespace
{
constexpr int blockSize = 512;

// Block n of an endless run: a note every third block, walking over slots, channels and velocities.
Block blockAt (juce::int64 n)
{
    if (n % 3 != 0)
        return { blockSize, {} };

    const auto i = (int) (n / 3);
    return { blockSize, { on (1 + i % 16, 36 + (i * 7) % 48, 1 + (i * 37) % 127, (i * 53) % blockSize) } };
}

// Plays blocks through the hosted instance for as long as it runs, comparing every block with
// the model as it goes.
class CheckedPlayback : private juce::Thread
{
public:
    explicit CheckedPlayback (juce::AudioPluginInstance& instanceToPlay)
        : Thread ("audio"), instance (instanceToPlay), model (decodeKit())
    {
        startThread (Priority::high);
    }

    ~CheckedPlayback() override { stopThread (10000); }

    juce::int64 getBlocksPlayed() const noexcept { return blocksPlayed; }

    // The first block that differed from the model, or -1.
    juce::int64 getFirstMismatch() const noexcept { return firstMismatch; }

private:
    void run() override
    {
        for (juce::int64 n = 0; ! threadShouldExit(); ++n)
        {
            const auto block = blockAt (n);
            juce::MidiBuffer midiOut;
            const auto played = playHosted (instance, block, midiOut);

            if (firstMismatch < 0 && ! sameBits (played, playModel (model, block)))
                firstMismatch = n;

            blocksPlayed = n + 1;
        }
    }

    juce::AudioPluginInstance& instance;
    DrumEngineModel model;
    std::atomic<juce::int64> blocksPlayed { 0 }, firstMismatch { -1 };
};

// What an open view takes from the process and the display server, counted while no view is open.
struct Footprint
{
    int desktopWindows; // the host's top-level windows
    int xWindows;       // this process's windows on the display, the plug-in's own included
    int openFiles;
    int threads;
    size_t heapBytes;
};

int countEntries (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtimes have it, but GCC ships no header that declares it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// A sanitizer takes the heap over from the C library, whose counters then stay at zero.
size_t heapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

Footprint measureFootprint (const XDisplayReader& display)
{
    return { juce::Desktop::getInstance().getNumComponents(), display.countOwnWindows(),
             countEntries ("/proc/self/fd"), countEntries ("/proc/self/task"), heapInUse() };
}

// The background colour's corner pixel shows that the plug-in has drawn into the window.
bool showsThePanel (const XDisplayReader& display, const HostedEditorWindow& window, juce::Colour background)
{
    const auto corner = display.grab (window.getXWindow(), { 0, 0, 1, 1 });
    return corner.isValid() && corner.getPixelAt (0, 0) == background;
}

struct CycleTimes
{
    double showing = 0, closing = 0;
};

// Opens the editor, waits until the display shows it and a block has been played meanwhile, then
// closes it and lets the closing settle.
::testing::AssertionResult openAndClose (juce::AudioPluginInstance& kit, const XDisplayReader& display,
                                         const CheckedPlayback& playback, CycleTimes& times)
{
    const auto background = panelBackground();
    const auto opening = juce::Time::getMillisecondCounterHiRes();

    auto window = std::make_unique<HostedEditorWindow> (kit, juce::Point<int> (40, 40));

    if (kit.getActiveEditor() == nullptr)
        return ::testing::AssertionFailure() << "no editor";

    const auto blocksBefore = playback.getBlocksPlayed();
    const bool shown = runMessagesUntil ([&] { return showsThePanel (display, *window, background); }, 10000);
    const bool played = runMessagesUntil ([&] { return playback.getBlocksPlayed() > blocksBefore + 1; }, 10000);
    const auto windowsWhileOpen = display.countOwnWindows();

    const auto closing = juce::Time::getMillisecondCounterHiRes();
    times.showing += closing - opening;
    window.reset();
    times.closing += juce::Time::getMillisecondCounterHiRes() - closing;

    runMessagesFor (5);

    if (! shown || ! played)
        return ::testing::AssertionFailure() << (shown ? "no audio block played while it was open" : "the panel never showed");

    // Otherwise the count of windows left over would prove nothing.
    if (windowsWhileOpen < 2)
        return ::testing::AssertionFailure() << "only " << windowsWhileOpen << " windows of this process seen while the view is open";

    if (kit.getActiveEditor() != nullptr)
        return ::testing::AssertionFailure() << "the instance still has an active editor after closing";

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (EditorCycles, OpeningAndClosingWhilePlayingChangesNoBitAndLeavesNothingBehind)
{
    constexpr int cycles = 200;

    XDisplayReader display;
    ASSERT_TRUE (display.isConnected()) << "no X display: run under xvfb-run -a, as scripts/test.sh does";

    auto kit = loadKit (44100.0, blockSize);
    ASSERT_NE (kit, nullptr);

    CheckedPlayback playback (*kit);
    CycleTimes times;

    // The first view loads fonts and caches that stay for the life of the process.
    ASSERT_TRUE (openAndClose (*kit, display, playback, times));
    runMessagesFor (200);
    const auto before = measureFootprint (display);

    times = {};
    const auto blocksBefore = playback.getBlocksPlayed();

    const auto started = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < cycles; ++i)
        ASSERT_TRUE (openAndClose (*kit, display, playback, times)) << "cycle " << i;

    const auto cycleTime = (juce::Time::getMillisecondCounterHiRes() - started) / cycles;

    runMessagesFor (200);
    const auto after = measureFootprint (display);
    const auto blocksDuring = playback.getBlocksPlayed() - blocksBefore;

    const auto heapGrowth = (double) after.heapBytes - (double) before.heapBytes;
    std::cout << "[ figures  ] " << cycles << " cycles of " << cycleTime << " ms: open until shown "
              << times.showing / cycles << " ms, close " << times.closing / cycles << " ms, then 5 ms to settle; " << blocksDuring << " blocks of " << blockSize
              << " frames played meanwhile; heap " << before.heapBytes << " -> " << after.heapBytes << " bytes ("
              << heapGrowth / cycles << " per cycle); X windows " << before.xWindows << " -> " << after.xWindows
              << ", threads " << before.threads << " -> " << after.threads << ", open files " << before.openFiles
              << " -> " << after.openFiles << std::endl;

    EXPECT_EQ (playback.getFirstMismatch(), -1) << "the audio differed from the model from that block on";
    EXPECT_EQ (after.desktopWindows, before.desktopWindows);
    EXPECT_EQ (after.xWindows, before.xWindows);
    EXPECT_EQ (after.openFiles, before.openFiles);
    EXPECT_EQ (after.threads, before.threads);

    // JUCE keeps about 0.3 KB a cycle that it never frees: mainly the colormap it makes
    // for every window it creates, the host's and the plug-in's. An editor object left behind
    // adds 0.5 KB a cycle more, and one still on the desktop far more.
    EXPECT_LT (heapGrowth / cycles, 600.0);
}
