/*
 * Makes the input and the output that the tests of WAV writing compare. One function builds
 * samples that are hard to convert, the same ones for the same seed. The other passes a buffer
 * through WavFileWriter block by block and returns the file's bytes. They share no state, so a
 * test can also feed the writer samples of its own.
 */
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
    // JUCE's memory stream may grow its block ahead of need and trims it to the bytes written on a
    // flush or on destruction, which would come too late for the block returned here.
    stream.flush();
    return bytes;
}

juce::AudioBuffer<float> awkwardSamples (int numChannels, int numFrames, juce::int64 seed)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    const float special[] = { -1.0f, 1.0f, std::nextafter (-1.0f, -2.0f), std::nextafter (1.0f, 2.0f),
                              std::nextafter (-1.0f, 0.0f), std::nextafter (1.0f, 0.0f), 0.0f, -0.0f, 1.0e-40f, -1.0e-40f,
                              infinity, -infinity, nan, -nan, std::nanf ("1"), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                              3.0f, -7.5f, 0.25f,
                              // Ties between two 16-bit steps and two 24-bit ones, which go to the even
                              // one, at both ends of the range too; and a hair to either side of one.
                              0.5f / 32768, -0.5f / 32768, 1.5f / 32768, -2.5f / 32768, 32766.5f / 32768, 32767.5f / 32768,
                              -32767.5f / 32768, 0.5f / 8388608, 1.5f / 8388608, -2.5f / 8388608, 8388606.5f / 8388608,
                              std::nextafter (1.5f / 32768, 0.0f), std::nextafter (1.5f / 32768, 1.0f) };
    juce::Random random (seed);
    juce::AudioBuffer<float> audio (numChannels, numFrames);

    // The 33 special values fill the first 33 frames, shifted by one for each channel: frame 0
    // holds -1 on channel 0 and 1 on channel 1, whose frame 32 wraps round to -1. With fewer
    // frames, a channel holds only some of them.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int frame = 0; frame < numFrames; ++frame)
            // clang-format off
            audio.setSample (channel, frame, frame < (int) std::size (special) ? special[(size_t) (frame + channel) % std::size (special)]
                                                                            : 2.4f * random.nextFloat() - 1.2f);
    // clang-format on

    return audio;
}
} // namespace quintarelo::test
