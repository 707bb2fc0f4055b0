#include "VellamoroDecodedKit.h"

#include "BinaryData.h"
#include "KitSlots.h"

#include <mutex>

std::shared_ptr<const VellamoroDecodedKit> VellamoroDecodedKit::acquire (juce::AudioFormat& wavFormat)
{
    // Only a weak reference, so that the last instance to let go frees the samples.
    static std::mutex sharing;
    static std::weak_ptr<const VellamoroDecodedKit> shared;

    const std::scoped_lock lock (sharing);

    if (auto kit = shared.lock())
        return kit;

    std::shared_ptr<const VellamoroDecodedKit> kit (new VellamoroDecodedKit (wavFormat));
    shared = kit;
    return kit;
}

VellamoroDecodedKit::VellamoroDecodedKit (juce::AudioFormat& wavFormat)
{
    for (auto* name : KitSlots::resourceNames)
    {
        int numBytes = 0;
        auto* data = BinaryData::getNamedResource (name, numBytes);
        auto stream = std::make_unique<juce::MemoryInputStream> (data, (size_t) numBytes, false);

        // On success the reader owns the stream; on failure the stream is still ours to delete.
        std::unique_ptr<juce::AudioFormatReader> reader (wavFormat.createReaderFor (stream.get(), false));

        if (reader == nullptr)
            continue;

        stream.release();

        const auto numFrames = (int) reader->lengthInSamples;
        auto& sample = samples.emplace_back ((int) reader->numChannels, numFrames);
        reader->read (&sample, 0, numFrames, 0, true, true);
    }
}
