#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

namespace quintarelo::render
{
// A progress bar on stderr, drawn only when stderr is a terminal and only once the render has
// taken a second, so short renders and logs stay quiet.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    // How much of the work is done, from 0 to 1.
    void update (double fraction);

    // Takes the bar off the terminal, for a line to be printed where it was; the next update
    // draws it again.
    void erase();

private:
    const bool enabled;
    const juce::uint32 startMillis;
    juce::uint32 lastDrawMillis = 0;
    bool drawn = false;
};

struct RenderSummary
{
    juce::String output;  // how messages name it
    bool skipped = false; // every output there already, kept as --skip-existing asks
    juce::String picture; // how messages name it, where one was asked for
    // Where only some outputs were there and kept: the render wrote the others.
    bool outputKept = false, pictureKept = false;
    juce::int64 numFrames = 0;
    double sampleRate = 0.0;
    int bits = 0;
    bool flac = false;
    std::vector<float> peaks;       // linear, per channel
    juce::int64 clippedSamples = 0; // beyond full scale, in a file of integer samples
    double gainDecibels = 0.0;
    juce::int64 droppedNotes = 0; // by the General MIDI map
    double renderSeconds = 0.0;
    juce::StringArray warnings; // each a line for stderr after "warning: "
};

// One line: length, format, peak level in dBFS per channel, the notes a note map dropped, how
// many times faster than real time; or that the outputs were kept, or which were kept and which
// written.
juce::String describe (const RenderSummary& summary);

// The warning for a file whose samples clipped, empty when none did.
juce::String clippingWarning (const RenderSummary& summary);

// The summary's line for stdout, or for stderr where stdout carries the output, and its warnings
// for stderr.
void report (const RenderSummary& summary, std::ostream& summaryStream);

// Only the warnings, as --quiet wants.
void reportWarnings (const RenderSummary& summary);
} // namespace quintarelo::render
