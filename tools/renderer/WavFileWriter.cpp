#include "WavFileWriter.h"

#include <emmintrin.h>

#include <cstring>
#include <limits>

namespace quintarelo::render
{
namespace
{
// Adding 1.5 * 2^52 rounds a double to a whole number in its lowest 32 bits, as the framework's
// roundToInt does, NaN included.
const auto roundingOffset = _mm_set1_pd (6755399441055744.0);
const auto highest = _mm_set1_pd ((double) std::numeric_limits<int>::max());

// Blocks are turned into the file's bytes this many frames at a time, into storage kept from
// block to block; as many as a render hands over at once, so that each is one write to the file.
constexpr int framesPerSlice = 16384;

// Two samples, in the low halves of their lanes, as the low two integers.
__m128i toIntegers (__m128d samples)
{
    const auto below = _mm_castpd_si128 (_mm_cmple_pd (samples, _mm_set1_pd (-1.0)));
    const auto above = _mm_castpd_si128 (_mm_cmpge_pd (samples, _mm_set1_pd (1.0)));
    const auto rounded = _mm_castpd_si128 (_mm_add_pd (_mm_mul_pd (samples, highest), roundingOffset));

    const auto lowHalves = [] (__m128i v) { return _mm_shuffle_epi32 (v, _MM_SHUFFLE (3, 1, 2, 0)); };
    const auto clipped = _mm_or_si128 (below, above);
    const auto inRange = _mm_andnot_si128 (lowHalves (clipped), lowHalves (rounded));
    const auto lowest = _mm_and_si128 (lowHalves (below), _mm_set1_epi32 (std::numeric_limits<int>::min()));
    const auto highestInteger = _mm_and_si128 (lowHalves (above), _mm_set1_epi32 (std::numeric_limits<int>::max()));
    return _mm_or_si128 (inRange, _mm_or_si128 (lowest, highestInteger));
}

// The framework's 32-bit integer for a float sample: -1 and below the lowest, 1 and above the
// highest, otherwise the nearest to the sample times the highest (ties to even).
void convertToIntegers (const float* source, int* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        const auto samples = _mm_loadu_ps (source + i);
        const auto low = toIntegers (_mm_cvtps_pd (samples));
        const auto high = toIntegers (_mm_cvtps_pd (_mm_movehl_ps (samples, samples)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), _mm_unpacklo_epi64 (low, high));
    }

    for (; i < numSamples; ++i)
        destination[i] = _mm_cvtsi128_si32 (toIntegers (_mm_set_sd ((double) source[i])));
}

// The framework's packing of its 32-bit integers: the highest 16 or 24 bits, little-endian. Each
// is stored as a whole 32-bit word, whose top bytes the next sample overwrites, so the storage
// needs room for one word past the last sample.
template <int bytesPerSample>
void packIntegers (const int* channels, int numChannels, int numFrames, char* destination) noexcept
{
    for (int frame = 0; frame < numFrames; ++frame)
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            const auto value = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (channels[channel * numFrames + frame] >> (32 - 8 * bytesPerSample)));
            std::memcpy (destination, &value, sizeof (value));
            destination += bytesPerSample;
        }
    }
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
            juce::uint32 value;
            std::memcpy (&value, &sample, sizeof (value));
            value = juce::ByteOrder::swapIfBigEndian (value);
            std::memcpy (destination, &value, sizeof (value));
            destination += sizeof (value);
        }
    }
}
} // namespace

WavFileWriter::WavFileWriter (std::unique_ptr<juce::FileOutputStream> streamToUse, const WavFormat& formatToUse)
    : stream (std::move (streamToUse)), format (formatToUse), headerPosition (stream->getPosition()),
      integers ((size_t) (format.numChannels * framesPerSlice)), bytes ((size_t) (format.bytesPerFrame() * framesPerSlice) + sizeof (juce::uint32))
{
    writeHeader();
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& block)
{
    jassert (block.getNumChannels() == format.numChannels);

    for (int start = 0; start < block.getNumSamples(); start += framesPerSlice)
    {
        const int numFrames = std::min (framesPerSlice, block.getNumSamples() - start);

        if (format.bits == 32)
        {
            interleaveFloats (block, start, numFrames, bytes.data());
        }
        else
        {
            for (int channel = 0; channel < format.numChannels; ++channel)
                convertToIntegers (block.getReadPointer (channel, start), integers.data() + channel * numFrames, numFrames);

            if (format.bits == 16)
                packIntegers<2> (integers.data(), format.numChannels, numFrames, bytes.data());
            else
                packIntegers<3> (integers.data(), format.numChannels, numFrames, bytes.data());
        }

        if (! stream->write (bytes.data(), (size_t) (numFrames * format.bytesPerFrame())))
            return false;

        framesWritten += (juce::uint64) numFrames;
    }

    return true;
}

bool WavFileWriter::finish()
{
    // An odd number of sample bytes is padded to an even one.
    if ((framesWritten * (juce::uint64) format.bytesPerFrame()) % 2 != 0 && ! stream->writeByte (0))
        return false;

    // Seeking back to the end writes the header out of the stream's buffer, so that its status
    // covers every byte; the stream's flush would also wait for the disk.
    const auto end = stream->getPosition();
    const bool written = stream->setPosition (headerPosition) && writeHeader() && stream->setPosition (end);
    const bool ok = written && stream->getStatus().wasOk();
    stream.reset();
    return ok;
}

bool WavFileWriter::writeHeader()
{
    const auto header = wavHeader (format, framesWritten);
    return stream->write (header.getData(), header.getSize());
}
} // namespace quintarelo::render
