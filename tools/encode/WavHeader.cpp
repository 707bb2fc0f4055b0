#include "WavHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace quintarelo::render
{
namespace
{
// The speaker layouts JUCE gives to each channel count.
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

    for (const auto channel : layout.getChannelTypes())
        mask |= 1 << ((int) channel - 1);

    return mask;
}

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
    const bool isRF64 = dataBytes >= 0x100000000ULL;
    const bool isExtensible = isRF64 || mask != 0;
    const bool isFloat = format.bits == 32;

    // Samples other than integers want the format chunk's extension, if only its size (none), and
    // a fact chunk with the length in frames. An RF64 file has none, as JUCE writes it.
    const int formatSize = isExtensible ? 40 : (isFloat ? 18 : 16);
    const bool hasFact = isFloat && ! isRF64;

    // The header has the same length in every form, so that it can be written again as an RF64
    // one in its place: the 64-bit sizes' chunk and an extensible format chunk, or as many bytes in
    // a JUNK chunk and the chunks this form has. Chunks given to go before the samples come on top,
    // each of an even size.
    constexpr int headerSize = 12 + (8 + 28) + (8 + 40) + 8;
    const auto riffSize = (juce::int64) (headerSize - 8 + chunksBeforeData.getSize() + dataBytes + (dataBytes & 1));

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
        const int padding = headerSize - 12 - 8 - (8 + formatSize) - (hasFact ? 8 + 4 : 0) - 8;
        chunkHeader ("JUNK", padding);
        out.writeRepeatedByte (0, (size_t) padding);
    }

    chunkHeader ("fmt ", formatSize);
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
    else if (isFloat)
    {
        out.writeShort (0);
    }

    if (hasFact)
    {
        chunkHeader ("fact", 4);
        out.writeInt ((int) numFrames);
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
