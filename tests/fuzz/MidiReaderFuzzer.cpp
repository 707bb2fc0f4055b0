// libFuzzer's entry point for the renderer's MIDI reading: the input is a file's bytes, made into
// a schedule and read to its last event. A schedule or a refusal of one line are the only
// outcomes; on anything else the fuzzer says what it found and aborts.

#include "MidiSchedule.h"
#include "RenderFailure.h"

#include <cstdlib>
#include <iostream>
#include <iterator>

using namespace quintarelo::render;

namespace
{
const juce::String inputName ("fuzz input");

// A rate from each end of the renderer's range and between, chosen by the input's length so that
// a finding replays at the rate it was found at.
constexpr int sampleRates[] = { 8000, 44100, 48000, 384000 };

// The renderer refuses events past 24 hours; a frame rounds to the nearest.
constexpr double longestRenderSeconds = 24.0 * 60.0 * 60.0;

[[noreturn]] void fail (const juce::String& what)
{
    std::cerr << "MIDI reader fuzzer: " << what << std::endl;
    std::abort();
}

void checkOneLine (const juce::String& line, const juce::String& what)
{
    if (line.isEmpty() || line.containsAnyOf ("\r\n"))
        fail (what + " is not one line: \"" + line + "\"");
}

void checkSchedule (const MidiSchedule& schedule, int sampleRate)
{
    for (const auto& warning : schedule.getWarnings())
    {
        checkOneLine (warning, "a warning");

        if (warning.startsWith (inputName))
            fail ("a warning starts with the input's name: " + warning);
    }

    if (schedule.lastEventFrame < 0 || (double) schedule.lastEventFrame > longestRenderSeconds * sampleRate + 1.0)
        fail ("the last event is at frame " + juce::String (schedule.lastEventFrame));

    juce::int64 previousFrame = 0;
    std::optional<juce::int64> lastFrame;
    auto reader = schedule.read();

    for (ScheduledEvent event; reader.next (event);)
    {
        if (event.frame < previousFrame || event.frame > schedule.lastEventFrame)
            fail ("an event at frame " + juce::String (event.frame) + " after one at " + juce::String (previousFrame) + ", the last at "
                  + juce::String (schedule.lastEventFrame));

        if (event.message.isMetaEvent() || event.message.getRawDataSize() <= 0)
            fail ("a meta event or an empty message is played");

        previousFrame = event.frame;
        lastFrame = event.frame;
    }

    if (lastFrame != schedule.lastPlayedFrame)
        fail ("the last event played is at frame " + juce::String (lastFrame.value_or (-1)) + ", the schedule says "
              + juce::String (schedule.lastPlayedFrame.value_or (-1)));

    if (const auto frames = schedule.framesToRender (0.0); frames < schedule.lastEventFrame || (lastFrame && frames <= *lastFrame))
        fail (juce::String (frames) + " frames to render do not hold every event");
}
} // namespace

// libFuzzer's entry point, which no header of its declares.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto sampleRate = sampleRates[size % std::size (sampleRates)];

    try
    {
        checkSchedule (MidiSchedule (juce::MemoryBlock (data, size), inputName, sampleRate), sampleRate);
    }
    catch (const RenderFailure& failure)
    {
        const juce::String message (failure.what());
        checkOneLine (message, "a refusal");

        if (! message.startsWith (inputName + ": ") || failure.exitStatus != 1)
            fail ("a refusal with exit status " + juce::String (failure.exitStatus) + ": " + message);
    }

    return 0;
}
