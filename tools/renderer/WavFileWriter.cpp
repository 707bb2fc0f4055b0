#include "WavFileWriter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace quintarelo::render
{
namespace
{
// Blocks are turned into the file's bytes this many frames at a time, into storage kept from
// block to block; as many as a render hands over at once, so that each is one write to the file.
constexpr int framesPerSlice = 32768;

// Adding 1.5 * 2^52 rounds a double to a whole number in its lowest 32 bits, as the framework's
// roundToInt does, NaN included.
const auto roundingOffset = _mm_set1_pd (6755399441055744.0);
const auto highest = _mm_set1_pd ((double) std::numeric_limits<int>::max());

// Both samples times the highest integer, each rounded into the lowest 32 bits of its lane.
__m128 roundedTimesHighest (__m128d samples)
{
    return _mm_castpd_ps (_mm_add_pd (_mm_mul_pd (samples, highest), roundingOffset));
}

// Four samples as four integers. Whether a sample clips is asked of the float itself, which
// widening to a double does not change.
__m128i toIntegers (__m128 samples)
{
    const auto low = roundedTimesHighest (_mm_cvtps_pd (samples));
    const auto high = roundedTimesHighest (_mm_cvtps_pd (_mm_movehl_ps (samples, samples)));
    const auto rounded = _mm_castps_si128 (_mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0))); // each lowest 32 bits

    const auto below = _mm_castps_si128 (_mm_cmple_ps (samples, _mm_set1_ps (-1.0f)));
    const auto above = _mm_castps_si128 (_mm_cmpge_ps (samples, _mm_set1_ps (1.0f)));
    const auto inRange = _mm_andnot_si128 (_mm_or_si128 (below, above), rounded);
    const auto lowest = _mm_and_si128 (below, _mm_set1_epi32 (std::numeric_limits<int>::min()));
    const auto highestInteger = _mm_and_si128 (above, _mm_set1_epi32 (std::numeric_limits<int>::max()));
    return _mm_or_si128 (inRange, _mm_or_si128 (lowest, highestInteger));
}

// The framework's 32-bit integer for a float sample: -1 and below the lowest, 1 and above the
// highest, otherwise the nearest to the sample times the highest (ties to even).
void convertToIntegers (const float* source, int* destination, int numSamples) noexcept
{
    int i = 0;

    for (; i + 4 <= numSamples; i += 4)
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + i), toIntegers (_mm_loadu_ps (source + i)));

    if (const int rest = numSamples - i; rest > 0)
    {
        float samples[4] {};
        int integers[4];
        std::copy (source + i, source + numSamples, samples);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (integers), toIntegers (_mm_loadu_ps (samples)));
        std::copy (integers, integers + rest, destination + i);
    }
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

// Four 24-bit samples, each in the lowest three bytes of its lane, as twelve bytes in a row at the
// bottom of the register.
__m128i packed24 (__m128i samples)
{
    // Within each half, the second sample moves down against the first: six bytes, then two zeros.
    const auto pairs = _mm_or_si128 (_mm_and_si128 (samples, _mm_set1_epi64x (0xffffff)),
                                     _mm_and_si128 (_mm_srli_epi64 (samples, 8), _mm_set1_epi64x (0xffffff000000)));
    return _mm_or_si128 (_mm_move_epi64 (pairs), _mm_slli_si128 (_mm_srli_si128 (pairs, 8), 6));
}

// Two channels of 16- or 24-bit samples, the usual case, converted and packed four frames at a
// time without leaving the registers. A 24-bit store runs four bytes past its frames, into what
// the next store overwrites, so the storage needs room for one word past the last sample.
template <int bytesPerSample>
void packStereo (const float* left, const float* right, int numFrames, int* integers, char* destination) noexcept
{
    int frame = 0;

#if JUCE_LITTLE_ENDIAN
    for (; frame + 4 <= numFrames; frame += 4, destination += 8 * bytesPerSample)
    {
        const auto l = toIntegers (_mm_loadu_ps (left + frame)), r = toIntegers (_mm_loadu_ps (right + frame));
        const auto first = _mm_unpacklo_epi32 (l, r), second = _mm_unpackhi_epi32 (l, r);

        if constexpr (bytesPerSample == 2)
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination),
                              _mm_packs_epi32 (_mm_srai_epi32 (first, 16), _mm_srai_epi32 (second, 16)));
        }
        else
        {
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination), packed24 (_mm_srli_epi32 (first, 8)));
            _mm_storeu_si128 (reinterpret_cast<__m128i*> (destination + 12), packed24 (_mm_srli_epi32 (second, 8)));
        }
    }
#endif

    // What is left, or every frame on a big-endian processor.
    if (const int rest = numFrames - frame; rest > 0)
    {
        convertToIntegers (left + frame, integers, rest);
        convertToIntegers (right + frame, integers + rest, rest);
        packIntegers<bytesPerSample> (integers, 2, rest, destination);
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

StereoPacking fastestStereoPacking() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? StereoPacking::avx2 : StereoPacking::sse2;
}

WavFileWriter::WavFileWriter (juce::OutputStream& streamToUse, const WavFormat& formatToUse, juce::uint64 numFrames, StereoPacking packingToUse)
    : stream (streamToUse), format (formatToUse), packing (packingToUse), headerPosition (stream.getPosition()), framesInHeader (numFrames),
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
            const auto* left = block.getReadPointer (0, start);
            const auto* right = block.getReadPointer (1, start);
            const int bytesPerSample = format.bits / 8;
            const int packed = packing == StereoPacking::avx2 ? packStereoAvx2 (left, right, numFrames, bytesPerSample, bytes.get()) : 0;

            (bytesPerSample == 2 ? packStereo<2> : packStereo<3>) (left + packed, right + packed, numFrames - packed, integers.get(),
                                                                   bytes.get() + packed * format.bytesPerFrame());
        }
        else
        {
            for (int channel = 0; channel < format.numChannels; ++channel)
                convertToIntegers (block.getReadPointer (channel, start), integers.get() + channel * numFrames, numFrames);

            (format.bits == 16 ? packIntegers<2> : packIntegers<3>) (integers.get(), format.numChannels, numFrames, bytes.get());
        }

        if (! stream.write (bytes.get(), (size_t) (numFrames * format.bytesPerFrame())))
            return false;

        framesWritten += (juce::uint64) numFrames;
    }

    return true;
}

bool WavFileWriter::finish()
{
    // An odd number of sample bytes is padded to an even one.
    if ((framesWritten * (juce::uint64) format.bytesPerFrame()) % 2 != 0 && ! stream.writeByte (0))
        return false;

    if (framesWritten == framesInHeader)
        return true;

    return stream.setPosition (headerPosition) && writeHeader (framesWritten);
}

bool WavFileWriter::writeHeader (juce::uint64 numFrames)
{
    const auto header = wavHeader (format, numFrames);
    return stream.write (header.getData(), header.getSize());
}
} // namespace quintarelo::render
