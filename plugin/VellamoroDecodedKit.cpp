#include "VellamoroDecodedKit.h"

#include "BinaryData.h"
#include "KitSlots.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

std::shared_ptr<const VellamoroDecodedKit> VellamoroDecodedKit::acquire (juce::AudioFormat& wavFormat)
{
    // Only a weak reference, so that the last instance to let go frees the samples.
    static std::mutex sharing;
    static std::weak_ptr<const VellamoroDecodedKit> shared;

    const std::scoped_lock lock (sharing);

    if (auto kit = shared.lock())
        return kit;

    auto kit = std::make_shared<const VellamoroDecodedKit> (wavFormat);
    shared = kit;
    return kit;
}

namespace
{
// One embedded sample, or nothing when the WAV format cannot open it.
std::optional<juce::AudioBuffer<float>> decode (juce::AudioFormat& wavFormat, const char* name)
{
    int numBytes = 0;
    auto* data = BinaryData::getNamedResource (name, numBytes);
    auto stream = std::make_unique<juce::MemoryInputStream> (data, (size_t) numBytes, false);

    // On success the reader owns the stream; on failure the stream is still ours to delete.
    std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (stream.get(), false));

    if (reader == nullptr)
        return std::nullopt;

    stream.release();

    const auto numFrames = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> sample ((int) reader->numChannels, numFrames);
    reader->read (&sample, 0, numFrames, 0, true, true);
    return sample;
}

// Every gain is at least (1/127)² > 2⁻¹⁴, so, being a float, a multiple of 2⁻³⁷; a sample of at
// least 2⁻⁶⁶ is a multiple of 2⁻⁸⁹. Then every product, every sum of products and every rounding
// of them, starting from the cleared output, is a multiple of 2⁻¹²⁶, the smallest normal float:
// zero or normal, never a denormal, so flushing denormals changes no bit.
bool sampleCanMakeDenormals (const juce::AudioBuffer<float>& sample)
{
    constexpr float smallestSafe = 0x1p-66f;
    const int numFrames = sample.getNumSamples();
    int tooSmall = 0;

    // Counted rather than searched, so that the loop is vectorised.
    for (int channel = 0; channel < sample.getNumChannels(); ++channel)
    {
        const auto* frames = sample.getReadPointer (channel);

        for (int i = 0; i < numFrames; ++i)
            tooSmall += (frames[i] != 0.0f) & (std::abs (frames[i]) < smallestSafe);
    }

    return tooSmall > 0;
}
} // namespace

VellamoroDecodedKit::VellamoroDecodedKit (juce::AudioFormat& wavFormat)
{
    // The samples decode independently, so a few threads share them: the first preparation in a
    // process then waits about as long as the longest sample takes rather than all twelve.
    constexpr unsigned int mostThreads = 4;
    std::array<std::optional<juce::AudioBuffer<float>>, KitSlots::numSlots> decoded;
    std::array<bool, KitSlots::numSlots> makesDenormals {};
    std::atomic<size_t> nextSlot { 0 };

    const auto decodeWhatIsLeft = [&] {
        for (size_t slot; (slot = nextSlot++) < decoded.size();)
        {
            decoded[slot] = decode (wavFormat, KitSlots::resourceNames[slot]);
            makesDenormals[slot] = decoded[slot] && sampleCanMakeDenormals (*decoded[slot]);
        }
    };

    std::vector<std::thread> helpers;

    for (unsigned int i = 1; i < std::min (mostThreads, std::thread::hardware_concurrency()); ++i)
        helpers.emplace_back (decodeWhatIsLeft);

    decodeWhatIsLeft();

    for (auto& helper : helpers)
        helper.join();

    // A resource that does not decode takes no slot, so the later ones move up.
    for (auto& sample : decoded)
        if (sample)
            samples.push_back (std::move (*sample));

    denormalsPossible = std::find (makesDenormals.begin(), makesDenormals.end(), true) != makesDenormals.end();
}
