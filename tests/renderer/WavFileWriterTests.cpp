// The renderer's WAV writing, for every sample format, channel layout and length, on every packing
// path: each 16- or 24-bit sample the nearest integer of its bits to the float, worked out here
// apart from the renderer's code, clipped, rounded and odd samples included; each float kept bit
// for bit; the headers of integers those of JUCE's writer, and those of floats the same
// with the format chunk's extension and the fact chunk that it leaves out.

#include "SampleConversion.h"
#include "WavFileWriter.h"
#include "WavLayout.h"
#include "WriterFixtures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
juce::MemoryBlock writtenByJuce (const juce::AudioBuffer<float>& audio, int bits, int blockSize, const juce::StringPairArray& metadata = {})
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::MemoryOutputStream (bytes, false), fixtureRate, (unsigned int) audio.getNumChannels(), bits, metadata, 0));
    EXPECT_NE (writer, nullptr);
    writeInBlocks (audio, blockSize, [&] (const auto& block) { EXPECT_TRUE (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples())); });
    writer.reset();
    return bytes;
}

// The integer of the bits nearest to the sample times 2^(bits - 1), ties to the even one, clipped
// to the bits' range; 0 for NaN. In long double, which holds every such product exactly, with
// the rounding done by hand.
long long nearestInteger (float sample, int bits)
{
    if (std::isnan (sample))
        return 0;

    const auto fullScale = std::ldexp (1.0L, bits - 1);
    const auto scaled = (long double) sample * fullScale;

    if (scaled >= fullScale - 1)
        return (long long) fullScale - 1;

    if (scaled <= -fullScale)
        return -(long long) fullScale;

    const auto below = std::floor (scaled);
    const auto integer = (long long) below;
    const auto fraction = scaled - below;
    return fraction > 0.5L || (fraction == 0.5L && integer % 2 != 0) ? integer + 1 : integer;
}

// What a file of the bits holds for the floats after its header: frames of interleaved
// little-endian integers, or of the floats' own bits.
juce::MemoryBlock expectedSamples (const juce::AudioBuffer<float>& audio, int bits)
{
    juce::MemoryOutputStream out;

    for (int frame = 0; frame < audio.getNumSamples(); ++frame)
    {
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const auto sample = audio.getSample (channel, frame);
            std::uint32_t floatBits;
            std::memcpy (&floatBits, &sample, sizeof (floatBits));
            const auto value = bits == 32 ? (std::uint64_t) floatBits : (std::uint64_t) nearestInteger (sample, bits);

            for (int byte = 0; byte < bits / 8; ++byte)
                out.writeByte ((char) (value >> (8 * byte)));
        }
    }

    return out.getMemoryBlock();
}

// A WAV file's chunks as they lie in it.
struct Wav
{
    explicit Wav (const juce::MemoryBlock& fileToRead) : file (fileToRead), layout (readWavLayout (file.getData(), file.getSize())) {}

    // The chunk's bytes after its header; none when it is missing.
    juce::MemoryBlock chunk (const std::string& id) const
    {
        for (const auto& c : layout.chunks)
            if (c.id == id)
                return { static_cast<const char*> (file.getData()) + c.offset, c.size };

        return {};
    }

    // All that comes before the samples.
    juce::MemoryBlock header() const
    {
        return layout.chunks.empty() ? juce::MemoryBlock() : juce::MemoryBlock (file.getData(), layout.chunks.back().offset);
    }

    std::vector<std::string> chunkIds() const
    {
        std::vector<std::string> ids;

        for (const auto& c : layout.chunks)
            ids.push_back (c.id);

        return ids;
    }

    const juce::MemoryBlock file;
    const WavLayout layout;
};

// A float file's header holds, in JUCE's length, JUCE's format chunk, with the
// extension's size of none where that has no extension, and a fact chunk with the length. Where
// the samples begin, and the format chunk's first 16 bytes, are the same for every sample format.
void expectFloatHeader (const Wav& written, const Wav& byJuce, int numFrames)
{
    const auto format = written.chunk ("fmt "), juceFormat = byJuce.chunk ("fmt ");

    if (juceFormat.getSize() == 16)
    {
        auto extended = juceFormat;
        extended.append ("\0\0", 2);
        EXPECT_TRUE (sameBytes (format, extended)) << "a format chunk of " << format.getSize() << " bytes";
    }
    else
    {
        EXPECT_TRUE (sameBytes (format, juceFormat)) << "a format chunk of " << format.getSize() << " bytes";
    }

    EXPECT_EQ (written.chunkIds(), (std::vector<std::string> { "JUNK", "fmt ", "fact", "data" }));
    const auto fact = written.chunk ("fact");
    EXPECT_TRUE (fact.getSize() == 4 && readLittleEndian32 (fact.getData(), 0) == (std::uint32_t) numFrames);
    EXPECT_EQ (written.header().getSize(), byJuce.header().getSize());
    EXPECT_EQ (written.layout.riffSize, written.file.getSize() - 8);
}

// The renderer's file of the samples, on each packing path this processor has: its samples
// those worked out here; the header of integers JUCE's, and that of floats JUCE's
// with what it leaves out.
void expectWrittenRight (const juce::AudioBuffer<float>& audio, int bits, int blockSize)
{
    const auto expected = expectedSamples (audio, bits);
    const Wav byJuce (writtenByJuce (audio, bits, 1000));

    for (const auto& [packing, name] : stereoPackingsHere())
    {
        SCOPED_TRACE (std::string ("packing two channels with ") + name);
        const Wav written (wavWrittenByTheRenderer (audio, bits, blockSize, packing));
        EXPECT_TRUE (written.layout.wellFormed);

        if (bits == 32)
            expectFloatHeader (written, byJuce, audio.getNumSamples());
        else
            EXPECT_TRUE (sameBytes (written.header(), byJuce.header()));

        const auto samples = written.chunk ("data");

        if (! sameBytes (samples, expected))
        {
            const auto* got = static_cast<const unsigned char*> (samples.getData());
            const auto* want = static_cast<const unsigned char*> (expected.getData());
            size_t at = 0;

            while (at < std::min (samples.getSize(), expected.getSize()) && got[at] == want[at])
                ++at;

            ADD_FAILURE() << samples.getSize() << " bytes of samples, " << expected.getSize() << " expected; the first difference in frame "
                          << at / (size_t) (audio.getNumChannels() * bits / 8);
        }
    }
}
} // namespace

TEST (WavFileWriter, WritesEachSampleAsTheNearestIntegerOfItsBits)
{
    // Every layout JUCE names up to eight channels, and discrete ones past them.
    for (const int bits : { 16, 24, 32 })
        for (const int numChannels : { 1, 2, 3, 4, 5, 6, 7, 8, 9 })
            for (const int numFrames : { 0, 1, 3, 4, 5, 21, 2500 })
            {
                SCOPED_TRACE (std::to_string (bits) + " bits, " + std::to_string (numChannels) + " channels, "
                              + std::to_string (numFrames) + " frames");
                expectWrittenRight (awkwardSamples (numChannels, numFrames, bits * 100 + numChannels * 10 + numFrames), bits, 1000);
            }
}

// The integers themselves, which the FLAC writer hands on, each within the range of its bits.
TEST (SampleConversion, GivesEachSampleTheNearestIntegerOfItsBits)
{
    const auto audio = awkwardSamples (1, 2500, 11);
    std::vector<int> integers ((size_t) audio.getNumSamples());

    for (const int bits : { 16, 24 })
    {
        convertToIntegers (audio.getReadPointer (0), integers.data(), audio.getNumSamples(), bits);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_EQ (integers[(size_t) i], nearestInteger (audio.getSample (0, i), bits)) << bits << " bits, sample " << i << ": " << audio.getSample (0, i);
    }
}

// The record of the options as JUCE writes metadata, into a LIST/INFO chunk before the samples:
// texts of odd and even lengths, padded, and one past ASCII. JUCE also adds a sampler chunk of
// zeros to any file it is given metadata for, which says nothing and the renderer leaves out.
TEST (WavFileWriter, WritesTheRecordAsJuceWritesItsMetadata)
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

                const Wav written (wavWrittenByTheRenderer (audio, bits, 100, chosenStereoPacking(), record));
                const Wav byJuce (writtenByJuce (audio, bits, 100, metadata));
                EXPECT_TRUE (written.layout.wellFormed);
                EXPECT_EQ (written.layout.riffSize, written.file.getSize() - 8);
                EXPECT_TRUE (sameBytes (written.chunk ("LIST"), byJuce.chunk ("LIST")));

                auto ids = written.chunkIds();
                ASSERT_GE (ids.size(), 2u);
                EXPECT_EQ (ids[ids.size() - 2], "LIST") << "the record comes just before the samples";
                EXPECT_TRUE (sameBytes (written.chunk ("data"), expectedSamples (audio, bits)));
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
            expectWrittenRight (audio, bits, blockSize);
        }
}

// A length other than the one the header was written with is mended where the stream can go back,
// into the file a writer told the length gives, and is a failure where it cannot.
TEST (WavFileWriter, WritesTheHeaderAgainWhenTheLengthDiffers)
{
    const auto audio = awkwardSamples (2, 1001, 3);
    const auto expected = wavWrittenByTheRenderer (audio, 24, 1000);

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
// JUCE's reader, which must find the 64-bit length, the format and the record in it.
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
