// The renderer's own float-to-integer conversion for WAV files against the framework's float
// writing: the same bytes for every sample format, channel count and length, clipped, rounded and
// odd samples included.

#include "WavBlockWriter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quintarelo::render;

namespace
{
juce::MemoryBlock writeWav (const juce::AudioBuffer<float>& audio, int bits, bool byTheRenderer)
{
    juce::MemoryBlock bytes;
    auto* stream = new juce::MemoryOutputStream (bytes, false);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream, 44100.0, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    EXPECT_NE (writer, nullptr);

    // Several blocks, the last one shorter, as a render hands them over.
    for (int start = 0; start < audio.getNumSamples(); start += 1000)
    {
        const auto length = std::min (1000, audio.getNumSamples() - start);
        const juce::AudioBuffer<float> block (const_cast<float* const*> (audio.getArrayOfReadPointers()), audio.getNumChannels(), start, length);
        EXPECT_TRUE (byTheRenderer ? WavBlockWriter (*writer).write (block) : writer->writeFromAudioSampleBuffer (block, 0, length));
    }

    writer.reset();
    return bytes;
}

// Values at and past the clipping points, just inside them, ties and near-ties of the rounding,
// zeros, subnormals, infinities and NaN, then random samples over and past the full range.
juce::AudioBuffer<float> awkwardSamples (int numChannels, int numFrames, juce::int64 seed)
{
    const float special[] = { -1.0f, 1.0f, std::nextafter (-1.0f, -2.0f), std::nextafter (1.0f, 2.0f),
                              std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 0.0f), 0.0f, -0.0f,
                              1.0e-40f, -1.0e-40f, 0.5f / 2147483647.0f, 1.5f / 2147483647.0f, 2.5f / 8388608.0f, 0.5f / 32768.0f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 3.0f, -7.5f, 0.25f };
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            // clang-format off
            audio.setSample (channel, frame, frame < (int) std::size (special) ? special[(frame + channel) % std::size (special)]
                                                                            : 2.4f * random.nextFloat() - 1.2f);
    // clang-format on

    return audio;
}
} // namespace

TEST (WavBlockWriter, WritesTheBytesOfTheFrameworksFloatWriting)
{
    for (const int bits : { 16, 24, 32 })
        for (const int numChannels : { 1, 2, 3 })
            for (const int numFrames : { 0, 1, 3, 4, 5, 21, 2500 })
            {
                SCOPED_TRACE (std::to_string (bits) + " bits, " + std::to_string (numChannels) + " channels, "
                              + std::to_string (numFrames) + " frames");
                const auto audio = awkwardSamples (numChannels, numFrames, bits * 100 + numChannels * 10 + numFrames);
                EXPECT_TRUE (writeWav (audio, bits, true) == writeWav (audio, bits, false));
            }
}
