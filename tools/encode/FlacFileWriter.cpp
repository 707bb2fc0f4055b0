#include "FlacFileWriter.h"

#include "SampleConversion.h"

#include <algorithm>

namespace quintarelo::render
{
namespace
{
// Blocks are converted this many frames at a time, into storage kept from block to block: the
// frames of one of the blocks libFLAC encodes by default.
constexpr int framesPerSlice = 4096;
} // namespace

// FLAC's length 0 means one not known, which libFLAC writes over at the end where it can seek.
FlacFileWriter::FlacFileWriter (juce::OutputStream& stream, const WavFormat& format, std::optional<juce::int64> numFramesToWrite,
                                const OutputRecord& record)
    : numChannels (format.numChannels), bits (format.bits), numFrames (numFramesToWrite), output (stream, (juce::uint64) numFrames.value_or (0)),
      channels ((size_t) numChannels), interleaved ((size_t) (numChannels * framesPerSlice)), integers ((size_t) (numChannels * framesPerSlice))
{
    SF_INFO info {};
    info.samplerate = (int) format.sampleRate;
    info.channels = numChannels;
    info.format = SF_FORMAT_FLAC | (format.bits == 16 ? SF_FORMAT_PCM_16 : format.bits == 24 ? SF_FORMAT_PCM_24
                                                                                             : 0);
    file.reset (output.open (info));

    // libsndfile writes the header with the first samples, and none at all for a render of none.
    // It refuses some formats only then, saying nothing of it but writing nothing.
    if (file != nullptr)
    {
        // Before the header, which holds them.
        if (! record.isEmpty())
        {
            sf_set_string (file.get(), SF_STR_SOFTWARE, record.software.toRawUTF8());
            sf_set_string (file.get(), SF_STR_COMMENT, record.options.toRawUTF8());
        }

        sf_command (file.get(), SFC_UPDATE_HEADER_NOW, nullptr, 0);

        if (! output.hasWrittenHeader())
            file.reset();
    }
}

bool FlacFileWriter::write (const juce::AudioBuffer<float>& block)
{
    jassert (block.getNumChannels() == numChannels);

    if (file == nullptr)
        return false;

    using Floats = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::NativeEndian>;

    for (int start = 0; start < block.getNumSamples(); start += framesPerSlice)
    {
        const int numFramesNow = std::min (framesPerSlice, block.getNumSamples() - start);

        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel] = block.getReadPointer (channel, start);

        juce::AudioData::interleaveSamples (juce::AudioData::NonInterleavedSource<Floats> { channels.get(), numChannels },
                                            juce::AudioData::InterleavedDest<Floats> { interleaved.get(), numChannels },
                                            numFramesNow);
        const int numSamples = numFramesNow * numChannels;
        convertToIntegers (interleaved.get(), integers.get(), numSamples, bits);

        // libsndfile takes integers of 32 bits and keeps the highest 16 or 24 of each.
        for (int i = 0; i < numSamples; ++i)
            integers[i] = (int) ((juce::uint32) integers[i] << (32 - bits));

        if (sf_writef_int (file.get(), integers.get(), numFramesNow) != numFramesNow || output.hasFailed())
            return false;

        framesWritten += numFramesNow;
    }

    return true;
}

bool FlacFileWriter::finish()
{
    if (file == nullptr)
        return false;

    const bool closed = sf_close (file.release()) == 0;
    return closed && ! output.hasFailed() && framesWritten == numFrames.value_or (framesWritten);
}

bool FlacFileWriter::canWrite (const WavFormat& format) noexcept
{
    const auto rate = (int) format.sampleRate;
    const bool nameableRate = rate == format.sampleRate && rate > 0 && (rate < 65536 || (rate < 655360 && rate % 10 == 0));
    return (format.bits == 16 || format.bits == 24) && format.numChannels >= 1 && format.numChannels <= 8 && nameableRate;
}
} // namespace quintarelo::render
