/*
 * Builds the bytes that precede the samples of a WAV file, and the LIST chunk of texts that can go
 * among them. The sizes and the kind of format chunk are settled first, from the frame and channel
 * counts, and the chunks are then written in file order, so nothing is patched later. The header
 * ends with the data chunk's name and size, and the samples have to follow directly.
 */
#include "WavHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quintarelo::render
{
namespace
{
// The speaker layouts the framework gives to each channel count.
juce::AudioChannelSet layoutFor (int numChannels)
{
    switch (numChannels)
    {
        case 1: return juce::AudioChannelSet::mono();
        case 2: return juce::AudioChannelSet::stereo();
        case 3: return juce::AudioChannelSet::createLCR();
        case 4: return juce::AudioChannelSet::quadraphonic();
        case 5: return juce::AudioChannelSet::create5point0();
        case 6: return juce::AudioChannelSet::create5point1();
        case 7: return juce::AudioChannelSet::create7point0SDDS();
        case 8: return juce::AudioChannelSet::create7point1SDDS();
        default: return juce::AudioChannelSet::discreteChannels (numChannels);
    }
}

// One bit per speaker; none for mono, stereo and channels without speakers, which players take
// as they are.
int speakerMask (int numChannels)
{
    const auto layout = layoutFor (numChannels);

    if (layout.isDiscreteLayout() || numChannels <= 2)
        return 0;

    int mask = 0;

    // Channel types count from 1 and the mask's bits from 0, in the same order: 5.1 has the types
    // 1 to 6, so its mask is 0x3f.
    for (const auto channel : layout.getChannelTypes())
        mask |= 1 << ((int) channel - 1);

    return mask;
}

// Packs four characters so that writeInt, which is little-endian, puts them out in reading order.
// The name needs at least four readable bytes.
int chunkName (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); }
} // namespace

juce::MemoryBlock wavHeader (const WavFormat& format, juce::uint64 numFrames, const juce::MemoryBlock& chunksBeforeData)
{
    juce::MemoryOutputStream out;
    const auto chunkHeader = [&out] (const char* name, int size) {
        out.writeInt (chunkName (name));
        out.writeInt (size);
    };

    const auto dataBytes = (juce::uint64) format.bytesPerFrame() * numFrames;
    const auto mask = speakerMask (format.numChannels);
    // The 32-bit size field ends at 0xffffffff. At 8 bytes a frame, 536870911 frames still fit and
    // 536870912 make the file RF64.
    const bool isRF64 = dataBytes >= 0x100000000ULL;
    const bool isExtensible = isRF64 || mask != 0;

    // The RIFF size counts an extensible format chunk and the 64-bit sizes' chunk, whichever the
    // file has: the framework's header keeps the same length for both.
    auto riffSize = (juce::int64) (4 + 8 + 40 + 8 + dataBytes + (dataBytes & 1) + 8 + 28 + chunksBeforeData.getSize());
    riffSize += riffSize & 1;

    // In an RF64 file, -1 here and in the data chunk sends the reader to the ds64 chunk for the
    // real size.
    chunkHeader (isRF64 ? "RF64" : "RIFF", isRF64 ? -1 : (int) riffSize);
    out.writeInt (chunkName ("WAVE"));

    if (isRF64)
    {
        chunkHeader ("ds64", 28);
        out.writeInt64 (riffSize);
        out.writeInt64 ((juce::int64) dataBytes);
        out.writeRepeatedByte (0, 12);
    }
    else
    {
        // 28 bytes match the body of ds64, and 24 make up for the shorter format chunk: 28 + 40 or
        // 52 + 16, 68 either way, as the RIFF size assumes.
        const int padding = 28 + (isExtensible ? 0 : 24);
        chunkHeader ("JUNK", padding);
        out.writeRepeatedByte (0, (size_t) padding);
    }

    const bool isFloat = format.bits == 32;
    chunkHeader ("fmt ", isExtensible ? 40 : 16);
    out.writeShort (isExtensible ? (short) (juce::uint16) 0xfffe : (short) (isFloat ? 3 : 1));
    out.writeShort ((short) format.numChannels);
    out.writeInt ((int) format.sampleRate);
    out.writeInt ((int) ((double) format.bytesPerFrame() * format.sampleRate));
    out.writeShort ((short) format.bytesPerFrame());
    out.writeShort ((short) format.bits);

    if (isExtensible)
    {
        const juce::uint8 guidTail[] = { 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.writeShort (22);
        out.writeShort ((short) format.bits);
        out.writeInt (mask);
        out.writeInt (isFloat ? 3 : 1);
        out.writeShort (0x0000);
        out.writeShort (0x0010);
        out.write (guidTail, sizeof (guidTail));
    }

    out << chunksBeforeData;
    chunkHeader ("data", isRF64 ? -1 : (int) dataBytes);
    return out.getMemoryBlock();
}

juce::MemoryBlock listInfoChunk (const juce::StringPairArray& values)
{
    if (values.size() == 0)
        return {};

    juce::MemoryOutputStream info;
    info.writeInt (chunkName ("INFO"));

    for (int i = 0; i < values.size(); ++i)
    {
        const auto& value = values.getAllValues()[i];
        const auto length = (int) value.getNumBytesAsUTF8() + 1;
        info.writeInt (chunkName (values.getAllKeys()[i].toRawUTF8()));
        // The text's closing zero counts, and so does the padding: four ASCII characters make 5
        // bytes, declared as 6 and filled up with one more zero.
        info.writeInt (length + (length & 1));
        info.write (value.toRawUTF8(), (size_t) length);

        if ((info.getDataSize() & 1) != 0)
            info.writeByte (0);
    }

    juce::MemoryOutputStream chunk;
    chunk.writeInt (chunkName ("LIST"));
    chunk.writeInt ((int) info.getDataSize());
    chunk << info.getMemoryBlock();
    return chunk.getMemoryBlock();
}
} // namespace quintarelo::render
