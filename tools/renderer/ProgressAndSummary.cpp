/*
 * Draws a progress bar while a render runs and words the line that sums it up afterwards.
 * ProgressDisplay owns the bar and a thread that redraws it; the mutex drawing guards the bar and
 * the stopping flag, so other output goes through printInItsPlace or waits until stop has
 * returned. The summary half keeps no state: describe builds the line from a RenderSummary, and
 * report writes it followed by the warnings.
 */
#include "ProgressAndSummary.h"

#include "ChannelName.h"
#include "RenderOptions.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
constexpr juce::uint32 quietMillis = 1000, redrawMillis = 100;
constexpr int barWidth = 40;

// To two significant digits, so that a slow render does not read as no speed at all.
juce::String speedOf (double timesRealTime)
{
    if (timesRealTime >= 1.0)
        return juce::String (timesRealTime, 1);

    // For 0.0123 the logarithm is about -1.9, its floor -2, and so 3 decimals give 0.012; 0.5 gets
    // 2 decimals and reads 0.50.
    return juce::String (timesRealTime, 1 - (int) std::floor (std::log10 (timesRealTime)));
}

// Less audio than this, rendered, says nothing of the renderer's speed.
constexpr double shortestTimedSeconds = 0.05;
} // namespace

ProgressTerminal ProgressTerminal::standardError()
{
    return { ::isatty (STDERR_FILENO) != 0, [] { return juce::Time::getMillisecondCounter(); },
             [] (const char* text) {
                 std::fputs (text, stderr);
                 // Flushed because the text has no line end, which a buffered stream might wait
                 // for.
                 std::fflush (stderr);
             } };
}

ProgressBar::ProgressBar (ProgressTerminal terminalToUse)
    : terminal (std::move (terminalToUse)), startMillis (terminal.isTerminal ? terminal.millisecondCounter() : 0)
{
}

void ProgressBar::update (double fraction)
{
    if (! terminal.isTerminal)
        return;

    const auto now = terminal.millisecondCounter();

    // The differences are unsigned, so they stay right when the millisecond counter wraps round to
    // zero.
    if (now - startMillis < quietMillis || (drawn && now - lastDrawMillis < redrawMillis))
        return;

    // A fraction of 0.5 fills 20 of the 40 places. The cast rounds down while the percentage
    // rounds to nearest, so 0.999 shows 39 places and 100%.
    const auto filled = juce::jlimit (0, barWidth, (int) (fraction * barWidth));
    const auto line = "\r[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled)
                      + "] " + juce::String (juce::jlimit (0, 100, juce::roundToInt (fraction * 100.0))) + "%";

    terminal.write (line.toRawUTF8());
    lastDrawMillis = now;
    drawn = true;
}

void ProgressBar::erase()
{
    if (! drawn)
        return;

    // Returns to the start of the line and clears to its end. With drawn reset, the next update
    // draws without waiting out the redraw interval.
    terminal.write ("\r\033[K");
    drawn = false;
}

ProgressDisplay::ProgressDisplay (std::function<double()> fraction, ProgressTerminal terminal)
    : fractionDone (std::move (fraction)), bar (terminal), shown (terminal.isTerminal)
{
    // Started in the body, once every member that run uses has been constructed.
    if (shown)
        thread = std::thread ([this] { run(); });
}

ProgressDisplay::~ProgressDisplay() { stop(); }

void ProgressDisplay::run()
{
    // Held for the whole loop except inside wait_for, so fractionDone runs under the mutex and
    // must not call stop or printInItsPlace, which would deadlock.
    std::unique_lock hold (drawing);

    while (! stopping)
    {
        bar.update (fractionDone());
        // Gives up the mutex while waiting, which is when stop and printInItsPlace get their turn;
        // a notification from stop cuts the wait short.
        stopped.wait_for (hold, std::chrono::milliseconds (redrawMillis));
    }
}

void ProgressDisplay::stop()
{
    {
        // Setting the flag and erasing under one lock means the thread cannot draw the bar again
        // afterwards. The lock is released before the join, since the thread needs it to leave its
        // wait.
        const std::scoped_lock hold (drawing);
        stopping = true;
        bar.erase();
    }

    stopped.notify_all();

    // False when no thread was started or an earlier stop has joined it, so the destructor may
    // follow an explicit stop.
    if (thread.joinable())
        thread.join();
}

void ProgressDisplay::printInItsPlace (const std::function<void()>& writeLines)
{
    // writeLines runs with the mutex held, so it must not call back into stop or this method.
    // Without a terminal there is no bar to erase and the lines are still written.
    const std::scoped_lock hold (drawing);
    bar.erase();
    writeLines();
}

juce::String describe (const RenderSummary& summary)
{
    const auto kept = ": exists, kept (--skip-existing)";

    if (summary.skipped)
        return summary.output + kept;

    // The main output was kept but another was wanted, so each named picture or onsets file is
    // listed as kept or written, with no length or peaks.
    if (summary.outputKept)
    {
        auto line = summary.output + kept;

        for (const auto& [name, wasKept] : { std::pair (summary.picture, summary.pictureKept), std::pair (summary.onsets, summary.onsetsKept) })
            if (name.isNotEmpty())
                line << "; " << name << (wasKept ? kept : ": written");

        return line;
    }

    const auto seconds = (double) summary.numFrames / summary.sampleRate;
    juce::StringArray peaks;

    for (size_t channel = 0; channel < summary.peaks.size(); ++channel)
        peaks.add (channelName ((int) channel, (int) summary.peaks.size()) + " " + peakLevel (summary.peaks[channel]));

    const auto tail = summary.tailSeconds     ? juce::String (*summary.tailSeconds) + " s tail"
                      : summary.stillSounding ? "still sounding " + juce::String (longestTailSeconds) + " s after the last event"
                                              : juce::String ("until silent");

    auto line = summary.output + ": " + juce::String (seconds, 2) + " s at " + juce::String ((int) summary.sampleRate) + " Hz, "
                + juce::String (summary.bits) + (summary.bits == 32 ? "-bit float" : "-bit") + (summary.flac ? " FLAC" : "") + ", " + tail
                + "; peak " + peaks.joinIntoString (", ");

    if (summary.clippedSamples > 0)
        line << " (clipped)";

    if (summary.droppedNotes > 0)
        line << "; " << summary.droppedNotes << (summary.droppedNotes == 1 ? " note" : " notes") << " dropped by --map gm";

    // Ten seconds of audio rendered in four read as 2.5x real time. The second test also prevents
    // a division by zero.
    if (seconds >= shortestTimedSeconds && summary.renderSeconds > 0.0)
        line << "; " << speedOf (seconds / summary.renderSeconds) << "x real time";

    if (summary.pictureKept)
        line << "; " << summary.picture << kept;

    if (summary.onsetsKept)
        line << "; " << summary.onsets << kept;

    return line;
}

void report (const RenderSummary& summary, std::ostream& summaryStream)
{
    summaryStream << describe (summary) << "\n";
    reportWarnings (summary);
}

void reportWarnings (const RenderSummary& summary)
{
    for (const auto& warning : summary.warnings)
        std::cerr << "quintarelo-render: warning: " << warning << "\n";
}
} // namespace quintarelo::render
