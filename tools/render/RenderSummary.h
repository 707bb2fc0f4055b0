#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace quintarelo::render
{
// What a render made, for its summary line and its warnings.
struct RenderSummary
{
    juce::String output;          // how messages name it
    bool skipped = false;         // every output there already, kept as --skip-existing asks
    juce::String picture, onsets; // how messages name them, where they were asked for
    // Where only some outputs were there and kept: the render wrote the others.
    bool outputKept = false, pictureKept = false, onsetsKept = false;
    juce::int64 numFrames = 0;
    std::optional<double> tailSeconds; // the fixed tail asked for; none: until the instrument fell silent
    bool stillSounding = false;        // not silent by the longest tail, where the render ended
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

// A peak's level to a tenth of a decibel, and one beyond full scale, which clips in a file of
// integer samples, with a plus and as many more decimals as it takes to show it above 0 dBFS.
juce::String peakLevel (float peak);

// The warning for a file whose samples clipped, empty when none did.
juce::String clippingWarning (const RenderSummary& summary);
} // namespace quintarelo::render
