#include "ProgressAndSummary.h"

#include "ChannelName.h"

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

juce::String decibels (float peak)
{
    if (peak <= 0.0f)
        return "-inf dBFS";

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
    const auto kept = ": exists, kept (--skip-existing)";

    if (summary.skipped)
        return summary.output + kept;

    if (summary.outputKept)
        return summary.output + kept + "; " + summary.picture + ": written";

    const auto seconds = (double) summary.numFrames / summary.sampleRate;
    juce::StringArray peaks;

    for (size_t channel = 0; channel < summary.peaks.size(); ++channel)
        peaks.add (channelName ((int) channel, (int) summary.peaks.size()) + " " + decibels (summary.peaks[channel]));

    auto line = summary.output + ": " + juce::String (seconds, 2) + " s at " + juce::String ((int) summary.sampleRate) + " Hz, "
                + juce::String (summary.bits) + (summary.bits == 32 ? "-bit float" : "-bit") + (summary.flac ? " FLAC" : "") + "; peak "
                + peaks.joinIntoString (", ");

    if (summary.clippedSamples > 0)
        line << " (clipped)";

    if (summary.droppedNotes > 0)
        line << "; " << summary.droppedNotes << (summary.droppedNotes == 1 ? " note" : " notes") << " dropped by --map gm";

    line << "; " << (summary.renderSeconds > 0.0 ? juce::String (seconds / summary.renderSeconds, 1) : juce::String ("inf"))
         << "x real time";

    if (summary.pictureKept)
        line << "; " << summary.picture << kept;

    return line;
}

juce::String clippingWarning (const RenderSummary& summary)
{
    if (summary.clippedSamples == 0)
        return {};

    const auto peak = *std::max_element (summary.peaks.begin(), summary.peaks.end());
    const auto peakDecibels = juce::Decibels::gainToDecibels (peak, -1000.0f);

    // The gain, in the tenths of a decibel the option takes, that brings the peak to full scale.
    const auto inRange = std::floor ((summary.gainDecibels - peakDecibels) * 10.0) / 10.0;

    return summary.output + ": " + juce::String (summary.clippedSamples) + " samples clipped, the peak at +"
           + juce::String (peakDecibels, 1) + " dBFS; --gain " + juce::String (inRange, 1) + " keeps them in range";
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
