// The renderer's WAV writing against the framework's float writing: the same file, byte for byte,
// for every sample format, channel layout and length, clipped, rounded and odd samples included.

#include "WavFileWriter.h"
#include "WriterFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
juce::MemoryBlock writtenByTheFramework (const juce::AudioBuffer<float>& audio, int bits, int blockSize)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::MemoryOutputStream (bytes, false), fixtureRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    writeInBlocks (audio, blockSize, [&] (const auto& block) { EXPECT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples())); });
    writer.reset();
    return bytes;
}
} // namespace

TEST (WavFileWriter, WritesTheFrameworksFileForTheSameFloats)
{
    // Every layout the framework names up to eight channels, and discrete ones past them.
    for (const int bits : { 16, 24, 32 })
        for (const int numChannels : { 1, 2, 3, 4, 5, 6, 7, 8, 9 })
            for (const int numFrames : { 0, 1, 3, 4, 5, 21, 2500 })
            {
                SCOPED_TRACE (std::to_string (bits) + " bits, " + std::to_string (numChannels) + " channels, "
                              + std::to_string (numFrames) + " frames");
                const auto audio = awkwardSamples (numChannels, numFrames, bits * 100 + numChannels * 10 + numFrames);
                const auto expected = writtenByTheFramework (audio, bits, 1000);

                for (const auto& [packing, name] : stereoPackingsHere())
                    EXPECT_TRUE (wavWrittenByTheRenderer (audio, bits, 1000, packing) == expected) << "packing two channels with " << name;
            }
}

// Blocks longer than the writer turns over at once, and one that ends mid-way through a pass.
TEST (WavFileWriter, WritesLongBlocksAsShortOnes)
{
    const auto audio = awkwardSamples (2, 40000, 7);

    for (const int bits : { 16, 24, 32 })
        for (const int blockSize : { 40000, 4097, 511 })
        {
            SCOPED_TRACE (std::to_string (bits) + " bits in blocks of " + std::to_string (blockSize));
            const auto expected = writtenByTheFramework (audio, bits, 1000);

            for (const auto& [packing, name] : stereoPackingsHere())
                EXPECT_TRUE (wavWrittenByTheRenderer (audio, bits, blockSize, packing) == expected) << "packing two channels with " << name;
        }
}

// A length other than the one the header was written with is mended where the stream can go back,
// and is a failure where it cannot.
TEST (WavFileWriter, WritesTheHeaderAgainWhenTheLengthDiffers)
{
    const auto audio = awkwardSamples (2, 1001, 3);
    const auto expected = writtenByTheFramework (audio, 24, 1000);

    for (const bool canGoBack : { true, false })
    {
        SCOPED_TRACE (canGoBack ? "into memory" : "into a stream in order");
        juce::MemoryBlock bytes;
        std::unique_ptr<juce::MemoryOutputStream> stream (canGoBack ? new juce::MemoryOutputStream (bytes, false) : new InOrderStream (bytes));
        WavFileWriter writer (*stream, { fixtureRate, 2, 24 }, 5);
        EXPECT_TRUE (writer.write (audio));
        EXPECT_EQ (writer.finish(), canGoBack);
        stream.reset();

        if (canGoBack)
        {
            EXPECT_TRUE (bytes == expected);
        }
    }
}

// A file past 4 GiB of samples is too big to write here, so its header alone is read back by the
// framework's reader, which must find the 64-bit length and the format in it.
TEST (WavFileWriter, HeadersOfFilesPastFourGibibytesGiveTheirLengthInSixtyFourBits)
{
    for (const auto& format : { WavFormat { 48000.0, 2, 24 }, WavFormat { 96000.0, 1, 32 }, WavFormat { 44100.0, 6, 16 } })
    {
        const auto numFrames = (juce::uint64) 0x100000000ULL / (juce::uint64) format.bytesPerFrame() + 7;
        const auto header = wavHeader (format, numFrames);
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (header, false), true));

        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (std::string (static_cast<const char*> (header.getData()), 4), "RF64");
        EXPECT_EQ ((juce::uint64) reader->lengthInSamples, numFrames);
        EXPECT_EQ ((int) reader->numChannels, format.numChannels);
        EXPECT_EQ ((int) reader->bitsPerSample, format.bits);
        EXPECT_EQ (reader->usesFloatingPointData, format.bits == 32);
        EXPECT_EQ (reader->sampleRate, format.sampleRate);
    }
}
