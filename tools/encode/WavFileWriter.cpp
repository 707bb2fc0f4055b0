/*
 * Turns blocks of float samples into the interleaved bytes of a WAV file, slice by slice, after a
 * header that already states a length. The constructor writes that header for the promised frame
 * count, write() counts the frames the stream has taken, and finish() compares the two and writes
 * the header again if they differ. So blocks come between construction and a single finish().
 */
#include "WavFileWriter.h"

#include "SampleConversion.h"

#include <algorithm>
#include <cstring>

namespace quintarelo::render
{
namespace
{
// Blocks are turned into the file's bytes this many frames at a time, into storage kept from
// block to block; as many as a render hands over at once, so that each is one write to the file.
constexpr int framesPerSlice = 32768;

juce::MemoryBlock chunkOf (const OutputRecord& record)
{
    juce::StringPairArray values;

    // An empty record leaves the values empty, for which listInfoChunk gives no bytes.
    if (! record.isEmpty())
    {
        values.set ("ICMT", record.options);
        values.set ("ISFT", record.software);
    }

    return listInfoChunk (values);
}

// 32-bit files hold the floats themselves.
void interleaveFloats (const juce::AudioBuffer<float>& block, int start, int numFrames, char* destination) noexcept
{
    const int numChannels = block.getNumChannels();

    for (int frame = start; frame < start + numFrames; ++frame)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto sample = block.getSample (channel, frame);
            // Swapped as an integer, since only the bits matter; nothing is clipped, so samples
            // beyond 1 survive.
            juce::uint32 value;
            std::memcpy (&value, &sample, sizeof (value));
            value = juce::ByteOrder::swapIfBigEndian (value);
            std::memcpy (destination, &value, sizeof (value));
            destination += sizeof (value);
        }
    }
}
} // namespace

// The header's position is taken before anything is written, for finish() to return to. The spare
// word in bytes is for 24-bit stores, which run past the last sample: a stereo slice takes 6 *
// 32768 + 4 = 196612 bytes.
WavFileWriter::WavFileWriter (juce::OutputStream& streamToUse, const WavFormat& formatToUse, juce::uint64 numFrames, StereoPacking packingToUse,
                              const OutputRecord& record)
    : stream (streamToUse), format (formatToUse), packing (packingToUse), recordChunk (chunkOf (record)), headerPosition (stream.getPosition()), framesInHeader (numFrames),
      integers ((size_t) (format.numChannels * framesPerSlice)), bytes ((size_t) (format.bytesPerFrame() * framesPerSlice) + sizeof (juce::uint32))
{
    writeHeader (framesInHeader);
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& block)
{
    jassert (block.getNumChannels() == format.numChannels);

    for (int start = 0; start < block.getNumSamples(); start += framesPerSlice)
    {
        const int numFrames = std::min (framesPerSlice, block.getNumSamples() - start);

        if (format.bits == 32)
        {
            interleaveFloats (block, start, numFrames, bytes.get());
        }
        else if (format.numChannels == 2)
        {
            packStereo (block.getReadPointer (0, start), block.getReadPointer (1, start), numFrames, format.bits / 8, packing,
                        integers.get(), bytes.get());
        }
        else
        {
            // Channels lie numFrames apart, not framesPerSlice, so a short last slice is still
            // contiguous.
            for (int channel = 0; channel < format.numChannels; ++channel)
                convertToIntegers (block.getReadPointer (channel, start), integers.get() + channel * numFrames, numFrames, format.bits);

            packIntegers (integers.get(), format.numChannels, numFrames, format.bits / 8, bytes.get());
        }

        if (! stream.write (bytes.get(), (size_t) (numFrames * format.bytesPerFrame())))
            return false;

        // Counted only once the stream has taken the slice.
        framesWritten += (juce::uint64) numFrames;
    }

    return true;
}

// Three mono 24-bit frames are 9 bytes, so a zero follows them; wavHeader counts it in the RIFF
// size but not in the data chunk's.
bool WavFileWriter::finish()
{
    // An odd number of sample bytes is padded to an even one.
    if ((framesWritten * (juce::uint64) format.bytesPerFrame()) % 2 != 0 && ! stream.writeByte (0))
        return false;

    if (framesWritten == framesInHeader)
        return true;

    // The new header covers the old one exactly, even when it turns into RF64, because wavHeader's
    // length depends only on recordChunk, which is the same both times.
    return stream.setPosition (headerPosition) && writeHeader (framesWritten);
}

bool WavFileWriter::writeHeader (juce::uint64 numFrames)
{
    const auto header = wavHeader (format, numFrames, recordChunk);
    return stream.write (header.getData(), header.getSize());
}
} // namespace quintarelo::render
