#pragma once

#include "RenderSummary.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace quintarelo::render
{
// Where a progress bar is drawn and the clock it keeps its time by: stderr and JUCE's
// millisecond counter, or what a test sets.
struct ProgressTerminal
{
    bool isTerminal = false; // nothing is drawn otherwise
    std::function<juce::uint32()> millisecondCounter;
    std::function<void (const char* text)> write;

    static ProgressTerminal standardError();
};

// A progress bar, drawn only on a terminal and only once the work has taken a second since the
// bar was made, so that short renders and logs stay quiet; redrawn at most every 100 ms.
class ProgressBar
{
public:
    explicit ProgressBar (ProgressTerminal terminal);

    // How much of the work is done, from 0 to 1.
    void update (double fraction);

    // Clears the bar's line, so that what is written next starts on a clean one.
    void erase();

private:
    const ProgressTerminal terminal;
    const juce::uint32 startMillis;
    juce::uint32 lastDrawMillis = 0;
    bool drawn = false;
};

// Keeps a progress bar up to date from a thread of its own, as fractionDone reports the work
// done, from the moment it is made: before the first block is played, and while one block takes
// long, as much as when blocks come quickly. No thread is started where nothing is drawn.
class ProgressDisplay
{
public:
    // fractionDone is asked from the display's thread.
    explicit ProgressDisplay (std::function<double()> fractionDone, ProgressTerminal terminal = ProgressTerminal::standardError());

    // Stops and erases the bar.
    ~ProgressDisplay();

    // Erases the bar for good, before anything else is written to the terminal.
    void stop();

    // Erases the bar, has writeLines write whole lines where it was, and lets the next redraw
    // draw it below them.
    void printInItsPlace (const std::function<void()>& writeLines);

private:
    void run();

    const std::function<double()> fractionDone;
    ProgressBar bar;
    const bool shown;
    bool stopping = false;
    std::mutex drawing;
    std::condition_variable stopped;
    std::thread thread;
};

// One line: length, format, the tail after the last event, peak level in dBFS per channel, the
// notes a note map dropped, how many times faster than real time (for at least 0.05 s of audio
// rendered in a time the clock could measure); or that the outputs were kept, or which were kept
// and which written.
juce::String describe (const RenderSummary& summary);

// The summary's line for stdout, or for stderr where stdout carries the output, and its warnings
// for stderr.
void report (const RenderSummary& summary, std::ostream& summaryStream);

// Only the warnings, as --quiet wants.
void reportWarnings (const RenderSummary& summary);
} // namespace quintarelo::render
