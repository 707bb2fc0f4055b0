#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// The sample layout of a WAV file: 16- and 24-bit integers or 32-bit floats, interleaved.
struct WavFormat
{
    double sampleRate = 44100.0;
    int numChannels = 2;
    int bits = 24;

    int bytesPerFrame() const noexcept { return numChannels * bits / 8; }
};

// The bytes that come before the samples of a WAV file holding numFrames frames: a RIFF header
// with room kept for the 64-bit sizes, taken up by them in an RF64 file once the samples reach
// 4 GiB; the short format chunk for one and two channels, the extensible one with its speaker mask
// otherwise. Those of integer samples are exactly what JUCE's WAV writer puts there when
// it is given no metadata; those of floats also have the format chunk's extension (of no bytes)
// and a fact chunk with the length, which a format other than integers asks for and
// JUCE's writer leaves out.
// Whole chunks given to put before the samples, such as listInfoChunk's, come after the format.
juce::MemoryBlock wavHeader (const WavFormat& format, juce::uint64 numFrames, const juce::MemoryBlock& chunksBeforeData = {});

// A LIST chunk of INFO values, each under its four-letter ID (ICMT, ISFT...), in the order given,
// as JUCE's WAV writer writes one from its metadata: each value with the zero that ends it, padded
// to an even length. Nothing for no values.
juce::MemoryBlock listInfoChunk (const juce::StringPairArray& values);
} // namespace quintarelo::render
