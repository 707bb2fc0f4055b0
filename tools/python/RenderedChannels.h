#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quintarelo::python
{
// The channels of a render whose length is known only at its end, in one block of memory that a
// NumPy array can take over: while the render plays, each channel has room for capacity frames,
// channel c from c × capacity on, and it grows when the render needs more; once it is released,
// channel c starts at c × frames, channel after channel without gaps.
class RenderedChannels
{
public:
    // Room for expectedFrames frames in each channel to begin with.
    RenderedChannels (int numChannels, juce::int64 expectedFrames);
    ~RenderedChannels();

    // Where the next numFrames frames of every channel are played, after those before.
    juce::AudioBuffer<float> next (int numFrames);

    int getNumChannels() const noexcept { return (int) channels.size(); }
    juce::int64 getNumFrames() const noexcept { return numFrames; }

    // The samples, channel after channel, for the caller to free with std::free.
    float* release();

private:
    void resize (juce::int64 newCapacity);

    float* samples = nullptr;
    juce::int64 capacity = 0, numFrames = 0;
    std::vector<float*> channels; // where each channel's next frame goes

    JUCE_DECLARE_NON_COPYABLE (RenderedChannels)
};
} // namespace quintarelo::python
