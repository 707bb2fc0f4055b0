#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

// The embedded samples, decoded once for all the instances in the process and never changed
// after. A dense part reads every sample all the time, so many instances playing at once keep
// one copy in the shared cache where a copy each would not fit.
class VellamoroDecodedKit
{
public:
    // The kit the instances hold, decoded with wavFormat if none holds one; it is freed when its
    // last holder lets go. Any thread may ask, but it locks, so never the audio thread.
    static std::shared_ptr<const VellamoroDecodedKit> acquire (juce::AudioFormat& wavFormat);

    // A kit of its own, decoded now with wavFormat; the instances share theirs through acquire.
    explicit VellamoroDecodedKit (juce::AudioFormat& wavFormat);

    // In slot order; a resource that does not decode has no slot.
    const std::vector<juce::AudioBuffer<float>>& getSamples() const noexcept { return samples; }

    // Whether mixing these samples could ever make a denormal; found once, as they are decoded.
    bool canMakeDenormals() const noexcept { return denormalsPossible; }

private:
    std::vector<juce::AudioBuffer<float>> samples;
    bool denormalsPossible = false;

    JUCE_DECLARE_NON_COPYABLE (VellamoroDecodedKit)
};
