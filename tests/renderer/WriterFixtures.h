#pragma once

#include "OutputRecord.h"
#include "StereoPacking.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace quintarelo::test
{
// The rate of the WAV files the writers' tests compare.
constexpr double fixtureRate = 44100.0;

// Several blocks of blockSize frames, the last one shorter, as a render hands them over.
template <typename WriteBlock>
void writeInBlocks (const juce::AudioBuffer<float>& audio, int blockSize, WriteBlock&& writeBlock)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, audio.getNumSamples() - start);
        writeBlock (juce::AudioBuffer<float> (const_cast<float* const*> (audio.getArrayOfReadPointers()), audio.getNumChannels(), start, length));
    }
}

// Whether the blocks hold the same bytes; JUCE's comparison hands memcmp a null pointer when they
// are empty.
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || a == b);
}

// Bytes in memory that, as a pipe, cannot be gone back over.
struct InOrderStream : juce::MemoryOutputStream
{
    explicit InOrderStream (juce::MemoryBlock& bytes) : juce::MemoryOutputStream (bytes, false) {}
    bool setPosition (juce::int64 newPosition) override { return newPosition == getPosition(); }
};

// The renderer's WAV file of the samples, at the fixtures' rate, handed over in blocks into a
// stream that cannot go back, told the length at the start as a render is.
juce::MemoryBlock wavWrittenByTheRenderer (const juce::AudioBuffer<float>& audio, int bits, int blockSize,
                                           render::StereoPacking packing = render::chosenStereoPacking(), const render::OutputRecord& record = {});

// Values at and past the clipping points, just inside them, ties and near-ties of the rounding,
// zeros, subnormals, infinities and NaN, then random samples over and past the full range.
juce::AudioBuffer<float> awkwardSamples (int numChannels, int numFrames, juce::int64 seed);
} // namespace quintarelo::test
