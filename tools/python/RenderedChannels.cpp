/*
 * Gathers a render's samples in one malloc'd block where each channel has a lane of capacity
 * frames. next hands out the free end of every lane and moves numFrames on, resize copies full
 * lanes into a larger block, and release closes the gaps and gives the block up. A buffer from
 * next points into the block, so it holds only until a later next grows it or release is called.
 */
#include "RenderedChannels.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace quintarelo::python
{
RenderedChannels::RenderedChannels (int numChannels, juce::int64 expectedFrames) : channels ((size_t) numChannels)
{
    resize (std::max<juce::int64> (expectedFrames, 1));
}

RenderedChannels::~RenderedChannels() { std::free (samples); }

juce::AudioBuffer<float> RenderedChannels::next (int frames)
{
    // With a capacity of 1000 and 900 frames held, 200 more need 1100, but the lanes grow to 1500,
    // which keeps copying rare.
    if (numFrames + frames > capacity)
        resize (std::max (numFrames + frames, capacity + capacity / 2));

    for (size_t c = 0; c < channels.size(); ++c)
        channels[c] = samples + (juce::int64) c * capacity + numFrames;

    numFrames += frames;
    return { channels.data(), (int) channels.size(), frames };
}

// Channels are moved in rising order: each lands at or below where it was, so none still to be
// moved is overwritten.
float* RenderedChannels::release()
{
    // Each channel down to the end of the one before; the first is in place.
    for (size_t c = 1; c < channels.size(); ++c)
        std::memmove (samples + (juce::int64) c * numFrames, samples + (juce::int64) c * capacity, (size_t) numFrames * sizeof (float));

    const auto used = std::max<size_t> (channels.size() * (size_t) numFrames, 1) * sizeof (float);
    // A realloc that fails leaves the old block valid, and that one is then given out.
    auto* released = static_cast<float*> (std::realloc (samples, used));

    if (released == nullptr)
        released = samples;

    samples = nullptr;
    capacity = numFrames = 0;
    return released;
}

void RenderedChannels::resize (juce::int64 newCapacity)
{
    auto* resized = static_cast<float*> (std::malloc (std::max<size_t> (channels.size(), 1) * (size_t) newCapacity * sizeof (float)));

    if (resized == nullptr)
        throw std::bad_alloc();

    for (size_t c = 0; c < channels.size() && samples != nullptr; ++c)
        std::memcpy (resized + (juce::int64) c * newCapacity, samples + (juce::int64) c * capacity, (size_t) numFrames * sizeof (float));

    std::free (samples);
    samples = resized;
    capacity = newCapacity;
}
} // namespace quintarelo::python
