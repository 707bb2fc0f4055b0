/*
 * Opens a WAV file, checks that its format is exactly the expected one and only then decodes it
 * whole into memory, so a caller never gets samples of another rate, depth or channel count.
 */
#include "FloatWavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace quintarelo::test
{
std::optional<juce::AudioBuffer<float>> readFloatStereoWav (const juce::File& file, int sampleRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        std::cerr << "cannot read " << file.getFullPathName() << " as a WAV file\n";
        return {};
    }

    // The reader's rate is a double, and the cast drops any fraction before it is compared.
    if (! reader->usesFloatingPointData || reader->bitsPerSample != 32 || (int) reader->sampleRate != sampleRate
        || reader->numChannels != 2)
    {
        std::cerr << "expected a 32-bit float stereo WAV file at " << sampleRate << " Hz, " << file.getFullPathName()
                  << " holds " << (int) reader->numChannels << " channels of " << (int) reader->bitsPerSample
                  << (reader->usesFloatingPointData ? "-bit float" : "-bit integers") << " at " << reader->sampleRate << " Hz\n";
        return {};
    }

    juce::AudioBuffer<float> rendered (2, (int) reader->lengthInSamples);
    // The two flags ask for the left and the right channel, filling both channels of the buffer.
    reader->read (&rendered, 0, rendered.getNumSamples(), 0, true, true);
    return rendered;
}
} // namespace quintarelo::test
