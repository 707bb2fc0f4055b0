// The words of a render's summary line and its clipping warning, in-process: counts in the
// singular and the plural, levels beyond full scale that never read as 0 dBFS, and a speed given
// only where the render was long enough to time.

#include "ProgressAndSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quintarelo::render;

namespace
{
// Each case starts from the same one-second render and changes only what it is about, so whatever
// it leaves alone must still read as it does in the plain case.
struct SummaryCase
{
    std::string name;
    std::function<void (RenderSummary&)> change; // from a second at 44.1 kHz rendered in 10 ms
    // Both are compared whole, so an empty warning means that none may be given.
    std::string line, warning;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SummaryCase; without it a failing case would be shown as raw bytes.
void PrintTo (const SummaryCase& c, std::ostream* os) { *os << c.name; }

// The expected lines are worked out from these numbers: 44100 frames at 44100 Hz are 1.00 s, and 1
// s in 0.01 s is 100.0x real time. Changing one here changes the text of most cases.
RenderSummary aSecondRendered()
{
    RenderSummary summary;
    summary.output = "out.wav";
    summary.numFrames = 44100;
    summary.sampleRate = 44100.0;
    summary.bits = 24;
    // Linear, where 1.0 is full scale: 20 log10 (0.5) is -6.0 dB and 20 log10 (0.25) is -12.0 dB.
    summary.peaks = { 0.5f, 0.25f };
    summary.renderSeconds = 0.01;
    return summary;
}

class Summary : public ::testing::TestWithParam<SummaryCase>
{
};

TEST_P (Summary, SaysWhatTheRenderMade)
{
    auto summary = aSecondRendered();
    GetParam().change (summary);
    EXPECT_EQ (describe (summary).toStdString(), GetParam().line);
    EXPECT_EQ (clippingWarning (summary).toStdString(), GetParam().warning);
}

// The clipped count is given apart from the peaks, so a case has to keep the two in agreement: 0
// at exactly 1.0, at least 1 beyond it. A peak of 1.00001 is 0.000087 dB over, which reads as
// +0.0001.
const auto levels = [] (float left, float right, juce::int64 clipped) {
    // Captured by value, since the parameters are gone by the time the case runs.
    return [=] (RenderSummary& s) {
        s.peaks = { left, right };
        s.clippedSamples = clipped;
    };
};

// The speed is the audio's length over the seconds taken: 2205 frames are 0.05 s, which in 0.001 s
// gives 50.0x. With 1000 frames, or in 0 seconds, no speed is expected.
const auto timing = [] (juce::int64 frames, double seconds) {
    return [=] (RenderSummary& s) {
        s.numFrames = frames;
        s.renderSeconds = seconds;
    };
};

// The first stops before the tail's wording and the second before the speed, so that a case can
// put its own there or leave the speed out.
const std::string aSecond = "out.wav: 1.00 s at 44100 Hz, 24-bit, ", peaksOfASecond = aSecond + "until silent; peak L -6.0 dBFS, R -12.0 dBFS";

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, Summary, ::testing::Values (
    SummaryCase { "Plain", [] (RenderSummary&) {}, peaksOfASecond + "; 100.0x real time", "" },
    SummaryCase { "AFixedTail", [] (RenderSummary& s) { s.tailSeconds = 2.0; },
                  aSecond + "2 s tail; peak L -6.0 dBFS, R -12.0 dBFS; 100.0x real time", "" },
    SummaryCase { "AFixedTailOfAFraction", [] (RenderSummary& s) { s.tailSeconds = 0.25; },
                  aSecond + "0.25 s tail; peak L -6.0 dBFS, R -12.0 dBFS; 100.0x real time", "" },
    SummaryCase { "StillSoundingAtTheLongestTail", [] (RenderSummary& s) { s.stillSounding = true; },
                  aSecond + "still sounding 60 s after the last event; peak L -6.0 dBFS, R -12.0 dBFS; 100.0x real time", "" },
    SummaryCase { "AtFullScale", levels (1.0f, 1.0f, 0),
                  aSecond + "until silent; peak L 0.0 dBFS, R 0.0 dBFS; 100.0x real time", "" },
    SummaryCase { "OneSampleJustBeyondFullScale", levels (1.00001f, 0.5f, 1),
                  aSecond + "until silent; peak L +0.0001 dBFS, R -6.0 dBFS (clipped); 100.0x real time",
                  "out.wav: 1 sample clipped, the peak at +0.0001 dBFS; --gain -0.1 keeps it in range" },
    SummaryCase { "TheFloatNextAboveFullScale", levels (std::nextafter (1.0f, 2.0f), 0.5f, 2),
                  aSecond + "until silent; peak L +0.000001 dBFS, R -6.0 dBFS (clipped); 100.0x real time",
                  "out.wav: 2 samples clipped, the peak at +0.000001 dBFS; --gain -0.1 keeps them in range" },
    SummaryCase { "FarBeyondFullScaleAfterAGain", [] (RenderSummary& s) { levels (2.0f, 1.5f, 300) (s); s.gainDecibels = -3.0; },
                  aSecond + "until silent; peak L +6.0 dBFS, R +3.5 dBFS (clipped); 100.0x real time",
                  "out.wav: 300 samples clipped, the peak at +6.0 dBFS; --gain -9.1 keeps them in range" },
    SummaryCase { "NothingRendered", [] (RenderSummary& s) { timing (0, 0.001) (s); s.peaks = { 0.0f, 0.0f }; },
                  "out.wav: 0.00 s at 44100 Hz, 24-bit, until silent; peak L -inf dBFS, R -inf dBFS", "" },
    SummaryCase { "TooShortToTime", timing (1000, 0.001),
                  "out.wav: 0.02 s at 44100 Hz, 24-bit, until silent; peak L -6.0 dBFS, R -12.0 dBFS", "" },
    SummaryCase { "JustLongEnoughToTime", timing (2205, 0.001),
                  "out.wav: 0.05 s at 44100 Hz, 24-bit, until silent; peak L -6.0 dBFS, R -12.0 dBFS; 50.0x real time", "" },
    SummaryCase { "InNoMeasurableTime", timing (44100, 0.0), peaksOfASecond, "" },
    SummaryCase { "SlowerThanRealTime", timing (44100, 30.0), peaksOfASecond + "; 0.033x real time", "" },
    SummaryCase { "AtRealTime", timing (44100, 1.0), peaksOfASecond + "; 1.0x real time", "" }),
    [] (const auto& test) { return test.param.name; });
// clang-format on
} // namespace
