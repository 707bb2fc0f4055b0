/*
 * Allocates each channel once at full length, then moves only the sanitizer's poison from block to
 * block. All frames start poisoned, each call opens just those asked for, and the destructor opens
 * the rest before the arrays are freed.
 */
#include "GuardedChannels.h"

#include <sanitizer/asan_interface.h>

namespace quintarelo::fuzz
{
constexpr auto channelBytes = (size_t) maxFrames * sizeof (float);

GuardedChannels::GuardedChannels()
{
    for (size_t channel = 0; channel < channels.size(); ++channel)
    {
        channels[channel] = std::make_unique<float[]> ((size_t) maxFrames);
        pointers[channel] = channels[channel].get();
        ASAN_POISON_MEMORY_REGION (pointers[channel], channelBytes);
    }
}

// The allocator may hand the memory out again, to code that expects it addressable.
GuardedChannels::~GuardedChannels()
{
    for (auto* channel : pointers)
        ASAN_UNPOISON_MEMORY_REGION (channel, channelBytes);
}

juce::AudioBuffer<float> GuardedChannels::block (int numChannels, int numFrames)
{
    jassert (numChannels <= maxChannels && numFrames <= maxFrames);

    for (size_t channel = 0; channel < pointers.size(); ++channel)
    {
        // Closing the whole channel first matters when blocks shrink: after 8192 frames, a block
        // of 99 must leave frame 99 onwards poisoned.
        ASAN_POISON_MEMORY_REGION (pointers[channel], channelBytes);

        if ((int) channel < numChannels)
            ASAN_UNPOISON_MEMORY_REGION (pointers[channel], (size_t) numFrames * sizeof (float));
    }

    return { pointers.data(), numChannels, numFrames };
}
} // namespace quintarelo::fuzz
