// The renderer's WAV writing against the framework's float writing: the same file, byte for byte,
// for every sample format, channel layout and length, clipped, rounded and odd samples included.

#include "WavFileWriter.h"
#include "WavLayout.h"
#include "WriterFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
juce::MemoryBlock writtenByTheFramework (const juce::AudioBuffer<float>& audio, int bits, int blockSize, const juce::StringPairArray& metadata = {})
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::MemoryOutputStream (bytes, false), fixtureRate, (unsigned int) audio.getNumChannels(), bits, metadata, 0));
    EXPECT_NE (writer, nullptr);
    writeInBlocks (audio, blockSize, [&] (const auto& block) { EXPECT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples())); });
    writer.reset();
    return bytes;
}
// Every chunk's ID and bytes, in order, but a sampler chunk's, of a file whose RIFF size is its own.
std::vector<std::pair<std::string, std::string>> chunksBesidesSamplerOf (const juce::MemoryBlock& wav)
{
    const auto layout = readWavLayout (wav.getData(), wav.getSize());
    EXPECT_TRUE (layout.wellFormed);
    EXPECT_EQ (layout.riffSize, wav.getSize() - 8);
    std::vector<std::pair<std::string, std::string>> chunks;

    for (const auto& chunk : layout.chunks)
        if (chunk.id != "smpl")
            chunks.emplace_back (chunk.id, std::string (static_cast<const char*> (wav.getData()) + chunk.offset, chunk.size));

    return chunks;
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

// The record of the options as the framework writes metadata, into a LIST/INFO chunk: texts of
// odd and even lengths, padded, and one past ASCII. The framework also adds a sampler chunk of
// zeros to any file it is given metadata for, which says nothing and the renderer leaves out.
TEST (WavFileWriter, WritesTheRecordAsTheFrameworkWritesItsMetadata)
{
    for (const auto& [software, options] : { std::pair { "quintarelo-render 1.0.0", "rate: 44100 Hz\nbits: 24" },
                                             std::pair { "quintarelo-render 10.0", "instrument: Schlagzeug für Übungen" } })
        for (const int bits : { 16, 32 })
            for (const int numChannels : { 2, 6 })
            {
                SCOPED_TRACE (std::string (options) + ", " + std::to_string (bits) + " bits, " + std::to_string (numChannels) + " channels");
                const auto audio = awkwardSamples (numChannels, 301, bits + numChannels);
                juce::StringPairArray metadata;
                metadata.set (juce::WavAudioFormat::riffInfoSoftware, juce::CharPointer_UTF8 (software));
                metadata.set (juce::WavAudioFormat::riffInfoComment2, juce::CharPointer_UTF8 (options));
                const OutputRecord record { juce::CharPointer_UTF8 (software), juce::CharPointer_UTF8 (options) };

                EXPECT_EQ (chunksBesidesSamplerOf (wavWrittenByTheRenderer (audio, bits, 100, fastestStereoPacking(), record)),
                           chunksBesidesSamplerOf (writtenByTheFramework (audio, bits, 100, metadata)));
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
// framework's reader, which must find the 64-bit length, the format and the record in it.
TEST (WavFileWriter, HeadersOfFilesPastFourGibibytesGiveTheirLengthInSixtyFourBits)
{
    for (const auto& format : { WavFormat { 48000.0, 2, 24 }, WavFormat { 96000.0, 1, 32 }, WavFormat { 44100.0, 6, 16 } })
    {
        const auto numFrames = (juce::uint64) 0x100000000ULL / (juce::uint64) format.bytesPerFrame() + 7;
        juce::StringPairArray record;
        record.set ("ICMT", "rate: 48000 Hz");
        const auto header = wavHeader (format, numFrames, listInfoChunk (record));
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (header, false), true));

        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (std::string (static_cast<const char*> (header.getData()), 4), "RF64");
        EXPECT_EQ ((juce::uint64) reader->lengthInSamples, numFrames);
        EXPECT_EQ ((int) reader->numChannels, format.numChannels);
        EXPECT_EQ ((int) reader->bitsPerSample, format.bits);
        EXPECT_EQ (reader->usesFloatingPointData, format.bits == 32);
        EXPECT_EQ (reader->sampleRate, format.sampleRate);
        EXPECT_EQ (reader->metadataValues["ICMT"], "rate: 48000 Hz");
    }
}
