#pragma once

#include <cstddef>
#include <type_traits>

// Included by translation units built for different instruction sets, so it holds plain data and
// templates that are instantiated with each unit's own kernel type: nothing here may be emitted
// once and shared between them.

// Voices are mixed this many at a time, so that the output is loaded and stored once for every
// four voices rather than once for each.
constexpr int voicesPerPass = 4;

// Up to four consecutive voices of the list and their shares of the block: voice v adds
// lengths[v] frames from the block's first frame on, read from sources[channel][v]. Kept as
// separate arrays, written and read one element at a time, so that no read waits on a wider write.
struct VoiceGroup
{
    const float* sources[2][voicesPerPass];   // per output channel, as in the slot table
    float gains[voicesPerPass];
    int lengths[voicesPerPass];
    int size = 0;
};

// Mixes a group into one or two output channels and empties it.
using VoiceGroupMixer = void (*) (float* const* outputs, int numOutputs, VoiceGroup& group);

// Where the voices' runs differ in length, the block is split at each run's end, and each
// stretch adds the voices still going, still in list order. Kernel::add<numVoices, numChannels>
// adds the group's first numVoices voices over frames [begin, end), every frame taking the voices
// in order and rounding each product before it is added. Empties the group.
template <typename Kernel>
void mixGroupWith (float* const* outputs, int numOutputs, VoiceGroup& group)
{
    for (int begin = 0; group.size > 0;)
    {
        int end = group.lengths[0];

        for (int v = 1; v < group.size; ++v)
            end = group.lengths[v] < end ? group.lengths[v] : end;

        const auto add = [&] (auto numChannels)
        {
            constexpr size_t channels = decltype (numChannels)::value;

            switch (group.size)
            {
                case 1:  Kernel::template add<1, channels> (outputs, group, begin, end); break;
                case 2:  Kernel::template add<2, channels> (outputs, group, begin, end); break;
                case 3:  Kernel::template add<3, channels> (outputs, group, begin, end); break;
                default: Kernel::template add<4, channels> (outputs, group, begin, end); break;
            }
        };

        if (numOutputs == 2)
            add (std::integral_constant<size_t, 2>());
        else
            add (std::integral_constant<size_t, 1>());

        int stillGoing = 0;

        for (int v = 0; v < group.size; ++v)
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

        group.size = stillGoing;
        begin = end;
    }
}
