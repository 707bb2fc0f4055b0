/*
 * Draws a bar on stderr that overwrites itself, and words the result line of a finished render.
 * update decides by the clock whether to draw, so it may be called at any rate, and the destructor
 * wipes whatever was drawn. describe only builds a string and leaves the printing to its caller.
 */
#include "ProgressAndSummary.h"

#include "ChannelName.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
constexpr juce::uint32 quietMillis = 1000, redrawMillis = 100;
constexpr int barWidth = 40;

juce::String decibels (float peak)
{
    if (peak <= 0.0f)
        return "-inf dBFS";

    // A peak of 1.0 gives 0.0 dBFS and 0.5 gives -6.0 dBFS. The floor of -1000 keeps very quiet
    // peaks from being raised to JUCE's default floor of -100.
    return juce::String (juce::Decibels::gainToDecibels (peak, -1000.0f), 1) + " dBFS";
}
} // namespace

ProgressBar::ProgressBar()
    : enabled (::isatty (STDERR_FILENO) != 0), startMillis (juce::Time::getMillisecondCounter())
{
}

ProgressBar::~ProgressBar() { erase(); }

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    // The differences are unsigned, so they stay right when the millisecond counter wraps round.
    if (now - startMillis < quietMillis || (drawn && now - lastDrawMillis < redrawMillis))
        return;

    const auto filled = juce::jlimit (0, barWidth, (int) (fraction * barWidth));
    const auto line = "\r[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", barWidth - filled)
                      + "] " + juce::String (juce::roundToInt (fraction * 100.0)) + "%";

    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    lastDrawMillis = now;
    drawn = true;
}

void ProgressBar::erase()
{
    if (! drawn)
        return;

    std::fputs ("\r\033[K", stderr);
    std::fflush (stderr);
    drawn = false;
}

juce::String describe (const RenderSummary& summary)
{
    const auto seconds = (double) summary.numFrames / summary.sampleRate;
    bool clipped = false;
    juce::StringArray peaks;

    for (size_t channel = 0; channel < summary.peaks.size(); ++channel)
    {
        peaks.add (channelName ((int) channel, (int) summary.peaks.size()) + " " + decibels (summary.peaks[channel]));
        clipped = clipped || summary.peaks[channel] > 1.0f;
    }

    auto line = summary.output.getFullPathName() + ": " + juce::String (seconds, 2) + " s at "
                + juce::String ((int) summary.sampleRate) + " Hz, " + juce::String (summary.bits)
                + (summary.bits == 32 ? "-bit float" : "-bit") + "; peak " + peaks.joinIntoString (", ");

    // 32-bit output is float and can hold peaks above 1.0, so only the other depths are marked.
    if (clipped && summary.bits != 32)
        line << " (clipped)";

    line << "; " << (summary.renderSeconds > 0.0 ? juce::String (seconds / summary.renderSeconds, 1) : juce::String ("inf"))
         << "x real time";

    return line;
}
} // namespace quintarelo::render
