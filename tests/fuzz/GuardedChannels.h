#pragma once

#include "FuzzSteps.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace quintarelo::fuzz
{
// The channels of one block at a time, each a run of memory of its own, as a host hands them to a
// processor, and kept from block to block. Every frame past the block's end is poisoned for the
// address sanitizer, so that a read or a write past the end of any channel is reported where it
// happens: in a buffer of its own, the channels follow one another in one allocation, and only a
// step past the last was caught. Kept, they also keep the allocator and its quarantine of freed
// memory out of every block.
class GuardedChannels
{
public:
    GuardedChannels();
    ~GuardedChannels();

    // The first numChannels channels, numFrames frames long, whatever they held: valid until the
    // next call.
    juce::AudioBuffer<float> block (int numChannels, int numFrames);

private:
    std::array<std::unique_ptr<float[]>, maxChannels> channels;
    std::array<float*, maxChannels> pointers {};

    JUCE_DECLARE_NON_COPYABLE (GuardedChannels)
};
} // namespace quintarelo::fuzz
