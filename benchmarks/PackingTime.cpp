// How long the renderer's WAV writer takes to turn two channels of floats into a file's 16- and
// 24-bit samples, on each packing path this build and this processor have, against the
// JUCE's WAV writer given the same floats: the fastest of several runs, per frame, into a
// stream that keeps nothing. Built with the processor's paths (quintarelo_packing_time) and with
// the portable one alone (quintarelo_portable_packing_time).
// usage: quintarelo_packing_time

#include "WavFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

using namespace quintarelo::render;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int bitDepths[] = { 16, 24 };

// As many frames as the writer turns over at once, written again and again.
constexpr int framesPerBlock = 32768;
constexpr int blocksPerRun = 32;
constexpr int runs = 15;

// Counts what it is given and keeps none of it.
class DiscardingStream : public juce::OutputStream
{
public:
    bool write (const void*, size_t numBytes) override
    {
        position += (juce::int64) numBytes;
        return true;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }
    void flush() override {}

private:
    juce::int64 position = 0;
};

// Two channels over and past the full range, as a render's loudest parts are.
juce::AudioBuffer<float> loudSamples()
{
    juce::Random random (1);
    juce::AudioBuffer<float> audio (2, framesPerBlock);

    for (int channel = 0; channel < 2; ++channel)
        for (int frame = 0; frame < framesPerBlock; ++frame)
            audio.setSample (channel, frame, 2.2f * random.nextFloat() - 1.1f);

    return audio;
}

// Nanoseconds per frame in the fastest of the runs that write the block blocksPerRun times.
double nanosecondsPerFrame (const std::function<void()>& writeBlock)
{
    auto fastest = std::numeric_limits<double>::max();

    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();

        for (int block = 0; block < blocksPerRun; ++block)
            writeBlock();

        fastest = std::min (fastest, std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count());
    }

    return fastest / (blocksPerRun * framesPerBlock);
}
} // namespace

int main()
{
    const auto audio = loudSamples();
    double byJuce[std::size (bitDepths)];

    for (size_t i = 0; i < std::size (bitDepths); ++i)
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new DiscardingStream, sampleRate, 2, bitDepths[i], {}, 0));
        byJuce[i] = nanosecondsPerFrame ([&] { writer->writeFromAudioSampleBuffer (audio, 0, framesPerBlock); });
    }

    std::printf ("%-24s %8s %8s   %s\n", "ns per stereo frame", "16-bit", "24-bit", "against JUCE's writer");
    std::printf ("%-24s %8.2f %8.2f\n", "JUCE's writer", byJuce[0], byJuce[1]);

    for (const auto& [packing, name] : stereoPackingsHere())
    {
        double renderer[std::size (bitDepths)];

        for (size_t i = 0; i < std::size (bitDepths); ++i)
        {
            DiscardingStream stream;
            WavFileWriter writer (stream, { sampleRate, 2, bitDepths[i] }, framesPerBlock, packing);
            renderer[i] = nanosecondsPerFrame ([&] { writer.write (audio); });
        }

        std::printf ("%-24s %8.2f %8.2f   %.2f, %.2f\n", name, renderer[0], renderer[1], renderer[0] / byJuce[0], renderer[1] / byJuce[1]);
    }

    return 0;
}
