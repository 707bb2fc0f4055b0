#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace quintarelo::render
{
// Writes blocks through a WAV writer. For the integer formats it turns the float samples into the
// writer's 32-bit integers itself, four at a time and into storage kept from block to block, with
// the framework's own rounding and clipping, so the file holds the same bytes as the framework's
// float writing gives. Returns false when the writer fails.
class WavBlockWriter
{
public:
    explicit WavBlockWriter (juce::AudioFormatWriter& writerToUse) : writer (writerToUse) {}

    bool write (const juce::AudioBuffer<float>& block);

private:
    juce::AudioFormatWriter& writer;
    std::vector<int> integers; // channel after channel
    std::vector<const int*> channels;
};

// The framework's 32-bit integer for a float sample: -1 and below the lowest, 1 and above the
// highest, otherwise the nearest to the sample times the highest (ties to even).
void convertToIntegers (const float* source, int* destination, int numSamples) noexcept;
} // namespace quintarelo::render
