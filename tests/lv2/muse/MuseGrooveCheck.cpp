// The groove as a MIDI file for MusE, and the check of what MusE played from it against the
// engine model:
//   quintarelo_muse_groove_check write GROOVE.mid
//   quintarelo_muse_groove_check compare RECORDING.wav PERIOD
// write prints how many seconds to record for the groove to end. compare expects the recording to
// start at the first frame MusE played and to hold, bit for bit, the engine model played in blocks
// of the JACK period from there; what it holds past the groove must be silent. Exit status 0 when
// it does.

#include "BufferChecks.h"
#include "FloatWavFile.h"
#include "Groove.h"

#include <cstring>
#include <iostream>

using namespace quintarelo::test;

namespace
{
constexpr int sampleRate = 48000;

int write (const juce::File& file)
{
    if (! groove::writeMidiFile (file))
        return 1;

    std::cout << (double) groove::framesToPlay (sampleRate) / sampleRate << "\n";
    return 0;
}

int compare (const juce::File& file, int period)
{
    auto recorded = readFloatStereoWav (file, sampleRate);

    if (! recorded)
        return 1;

    const auto frames = (int) groove::framesToPlay (sampleRate);

    if (recorded->getNumSamples() < frames)
    {
        std::cerr << "recorded " << recorded->getNumSamples() << " frames, fewer than the groove's " << frames << "\n";
        return 1;
    }

    const auto expected = playModelInBlocks (groove::noteOns (sampleRate), frames, period);
    const juce::AudioBuffer<float> played (recorded->getArrayOfWritePointers(), 2, frames);

    if (const auto same = sameBits (played, expected); ! same)
    {
        std::cerr << "the recording differs from the engine model played in blocks of " << period << " frames: " << same.message() << "\n";
        return 1;
    }

    const juce::AudioBuffer<float> after (recorded->getArrayOfWritePointers(), 2, frames, recorded->getNumSamples() - frames);

    if (! isSilent (after))
    {
        std::cerr << "the recording sounds after the groove's end, at frame " << frames << " and on\n";
        return 1;
    }

    std::cout << frames << " frames (" << (double) frames / sampleRate << " s), bit for bit the engine model's in blocks of "
              << period << " frames, then " << after.getNumSamples() << " silent\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const auto fileArgument = [&] (int i) { return juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]); };

    if (argc == 3 && std::strcmp (argv[1], "write") == 0)
        return write (fileArgument (2));

    if (argc == 4 && std::strcmp (argv[1], "compare") == 0 && juce::String (argv[3]).containsOnly ("0123456789")
        && juce::String (argv[3]).getIntValue() > 0)
        return compare (fileArgument (2), juce::String (argv[3]).getIntValue());

    std::cerr << "usage: quintarelo_muse_groove_check write GROOVE.mid | compare RECORDING.wav PERIOD\n";
    return 2;
}
