// The in-process side of the render benchmark: the time the processor's processBlock alone takes
// to play a MIDI file, in the renderer's blocks with the renderer's schedule and length, so that
// the whole renderer process can be held against it.
//
//     quintarelo_render_engine_time IN.mid [REPETITIONS] [--fixed-blocks]
//
// prints the fastest repetition's total in milliseconds, then the mixing path. Blocks end at
// events, as the renderer's do, unless --fixed-blocks asks for the renderer's fixed blocks.

#include "InstructionSets.h"
#include "MidiSchedule.h"
#include "RenderBlocks.h"
#include "RenderOptions.h"
#include "VellamoroAudioProcessor.h"

#include <cstdio>
#include <cstring>
#include <limits>

using namespace quintarelo::render;

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: quintarelo_render_engine_time IN.mid [REPETITIONS] [--fixed-blocks]\n");
        return 2;
    }

    const RenderOptions defaults;
    const auto sampleRate = (double) defaults.sampleRate;
    const MidiSchedule schedule (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), sampleRate);
    const auto length = lengthToRender (schedule, defaults.tailSeconds, defaults.sampleRate);
    const int repetitions = argc > 2 ? std::max (1, std::atoi (argv[2])) : 5;
    const auto blockEnds = argc > 3 && std::strcmp (argv[3], "--fixed-blocks") == 0 ? BlockEnds::fixed : BlockEnds::atEvents;

    double fastest = std::numeric_limits<double>::max();

    for (int r = 0; r < repetitions; ++r)
    {
        VellamoroAudioProcessor processor;
        processor.prepareToPlay (sampleRate, defaults.blockSize);
        juce::int64 ticks = 0;

        const auto play = [&] (juce::AudioBuffer<float>& block, const BlockEvents& events) {
            auto midi = events.toMidiBuffer();
            const auto start = juce::Time::getHighResolutionTicks();
            processor.processBlock (block, midi);
            ticks += juce::Time::getHighResolutionTicks() - start;
        };

        auto events = schedule.read();
        const auto nextEvent = [&events] (ScheduledEvent& event) { return events.next (event); };
        renderBlocks (play, 2, nextEvent, defaults.blockSize, blockEnds, length, [] (const juce::AudioBuffer<float>&) {});
        fastest = std::min (fastest, juce::Time::highResolutionTicksToSeconds (ticks));
    }

    std::printf ("%.3f\n%s\n", fastest * 1000.0, quintarelo::cpu::chosen() == quintarelo::cpu::InstructionSet::avx2 ? "avx2" : "baseline");
    return 0;
}
