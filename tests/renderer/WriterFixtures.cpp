#include "WriterFixtures.h"

#include "WavFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>

namespace quintarelo::test
{
juce::MemoryBlock wavWrittenByTheRenderer (const juce::AudioBuffer<float>& audio, int bits, int blockSize, render::StereoPacking packing,
                                           const render::OutputRecord& record)
{
    juce::MemoryBlock bytes;
    InOrderStream stream (bytes);
    render::WavFileWriter writer (stream, { fixtureRate, audio.getNumChannels(), bits }, (juce::uint64) audio.getNumSamples(), packing, record);
    writeInBlocks (audio, blockSize, [&] (const auto& block) { EXPECT_TRUE (writer.write (block)); });
    EXPECT_TRUE (writer.finish());
    stream.flush();
    return bytes;
}

juce::AudioBuffer<float> awkwardSamples (int numChannels, int numFrames, juce::int64 seed)
{
    const float special[] = { -1.0f, 1.0f, std::nextafter (-1.0f, -2.0f), std::nextafter (1.0f, 2.0f),
                              std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 0.0f), 0.0f, -0.0f,
                              1.0e-40f, -1.0e-40f, 0.5f / 2147483647.0f, 1.5f / 2147483647.0f, 2.5f / 8388608.0f, 0.5f / 32768.0f,
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN(), 3.0f, -7.5f, 0.25f,
                              // Products that round to a tie as doubles, and to the integer below it
                              // in one fused multiply-add, with another highest 24 bits.
                              0.5f + 0x1p-23f, -0.5f - 0x1p-23f };
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            // clang-format off
            audio.setSample (channel, frame, frame < (int) std::size (special) ? special[(size_t) (frame + channel) % std::size (special)]
                                                                            : 2.4f * random.nextFloat() - 1.2f);
    // clang-format on

    return audio;
}
} // namespace quintarelo::test
