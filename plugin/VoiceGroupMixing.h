#pragma once

#include "VoiceGroup.h"

// The four-frame and one-frame lanes of the instruction set that every processor of the
// architecture has, which every wider path falls back on for what is left over.
#if defined(__aarch64__)
#include "BaselineLanesNeon.h"
#elif defined(__x86_64__)
#include "BaselineLanesSse2.h"
#else
#error "Quintarelo mixes with SSE2 on x86-64 and with NEON on aarch64"
#endif

#include <cstddef>

// Included by the translation units of every instruction set, each building its own mixer from
// these templates. All of it is local to each unit: a function they shared would be compiled once
// per instruction set, and the linker could keep the AVX2 copy for a processor without AVX2.
namespace
{
// Adds the group's first numVoices voices over Lanes::width frames from frame on: every frame
// takes the voices in order, each product rounded before it is added, which is exactly what
// visiting the voices frame by frame gives. Into frames not yet started, the sum starts from a
// zero that is added to as a cleared frame's would be, not from what the frames hold.
template <typename Lanes, bool started, size_t numVoices, size_t numChannels>
void addFrames (float* const (&channels)[numChannels], const float* const (&sources)[numChannels][numVoices],
                const typename Lanes::Vector (&gains)[numVoices], int frame)
{
    for (size_t channel = 0; channel < numChannels; ++channel)
    {
        auto sum = started ? Lanes::load (channels[channel] + frame) : Lanes::fill (0.0f);

        for (size_t v = 0; v < numVoices; ++v)
            sum = Lanes::add (sum, Lanes::multiply (Lanes::load (sources[channel][v] + frame), gains[v]));

        Lanes::store (channels[channel] + frame, sum);
    }
}

// Adds numVoices of the group's voices, from first on, to the output channels over frames
// [begin, end), WideLanes::width frames at a time, then four, then one.
template <typename WideLanes, bool started, size_t numVoices, size_t numChannels>
void addVoices (float* const* outputs, const VoiceGroup& group, int first, int begin, int end)
{
    // Local copies, which the stores into the output cannot be taken to change.
    float* channels[numChannels];
    const float* sources[numChannels][numVoices];
    typename WideLanes::Vector wideGains[numVoices];
    typename FourLanes::Vector gains[numVoices];

    for (size_t channel = 0; channel < numChannels; ++channel)
        channels[channel] = outputs[channel];

    for (size_t v = 0; v < numVoices; ++v)
    {
        const auto voice = (size_t) first + v;

        for (size_t channel = 0; channel < numChannels; ++channel)
            sources[channel][v] = group.sources[channel][voice];

        wideGains[v] = WideLanes::fill (group.gains[voice]);
        gains[v] = FourLanes::fill (group.gains[voice]);
    }

    int frame = begin;

    for (; frame + WideLanes::width <= end; frame += WideLanes::width)
        addFrames<WideLanes, started> (channels, sources, wideGains, frame);

    if constexpr (WideLanes::width > FourLanes::width)
    {
        if (frame + FourLanes::width <= end)
        {
            addFrames<FourLanes, started> (channels, sources, gains, frame);
            frame += FourLanes::width;
        }
    }

    for (; frame < end; ++frame)
        addFrames<OneLane, started> (channels, sources, gains, frame);
}

template <typename WideLanes, bool started, size_t numChannels>
void addVoices (float* const* outputs, const VoiceGroup& group, int first, int numVoices, int begin, int end)
{
    switch (numVoices)
    {
        case 1: addVoices<WideLanes, started, 1, numChannels> (outputs, group, first, begin, end); break;
        case 2: addVoices<WideLanes, started, 2, numChannels> (outputs, group, first, begin, end); break;
        case 3: addVoices<WideLanes, started, 3, numChannels> (outputs, group, first, begin, end); break;
        default: addVoices<WideLanes, started, 4, numChannels> (outputs, group, first, begin, end); break;
    }
}

// Adds up to four of the group's voices, from first on. Where their runs differ in length, the
// block is split at each run's end, and each stretch adds the voices still going, still in list
// order; those are moved down in the group, within the pass's own places. Each stretch starts
// where the last ended, so a pass into an output not yet started writes every frame once, up
// to its longest run.
template <typename WideLanes, bool started>
void mixPass (float* const* outputs, int numOutputs, VoiceGroup& group, int first, int numVoices)
{
    for (int begin = 0; numVoices > 0;)
    {
        int end = group.lengths[first];

        for (int v = first + 1; v < first + numVoices; ++v)
            end = group.lengths[v] < end ? group.lengths[v] : end;

        if (numOutputs == 2)
            addVoices<WideLanes, started, 2> (outputs, group, first, numVoices, begin, end);
        else
            addVoices<WideLanes, started, 1> (outputs, group, first, numVoices, begin, end);

        int stillGoing = first;

        for (int v = first; v < first + numVoices; ++v)
        {
            if (group.lengths[v] > end)
            {
                for (int channel = 0; channel < 2; ++channel)
                    group.sources[channel][stillGoing] = group.sources[channel][v];

                group.gains[stillGoing] = group.gains[v];
                group.lengths[stillGoing] = group.lengths[v];
                ++stillGoing;
            }
        }

        numVoices = stillGoing - first;
        begin = end;
    }
}

// Mixes the group four voices a pass, pass after pass, so that every frame still takes the
// voices in list order. Empties the group; the output is started after it.
template <typename WideLanes>
void mixGroup (float* const* outputs, int numOutputs, VoiceGroup& group)
{
    for (int first = 0; first < group.size; first += voicesPerPass)
    {
        const int left = group.size - first;
        const int numVoices = left < voicesPerPass ? left : voicesPerPass;

        if (group.outputStarted)
            mixPass<WideLanes, true> (outputs, numOutputs, group, first, numVoices);
        else
            mixPass<WideLanes, false> (outputs, numOutputs, group, first, numVoices);

        group.outputStarted = true;
    }

    group.size = 0;
}
} // namespace
