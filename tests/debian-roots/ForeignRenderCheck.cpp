// Checks a render made elsewhere, by an installed renderer and bundle, against the engine model:
//   quintarelo_foreign_render_check write-groove OUT.mid
//   quintarelo_foreign_render_check compare IN.wav
// The WAV must be what "quintarelo-render --bits 32" (44 100 Hz, every note at its own frame, on
// until the kit falls silent) wrote for that groove. Exit status 0 when every sample has the
// model's bits.

#include "BufferChecks.h"
#include "FloatWavFile.h"
#include "Groove.h"

#include <cstring>
#include <iostream>

using namespace quintarelo::test;

namespace
{
constexpr int sampleRate = 44100;

int compare (const juce::File& file)
{
    const auto rendered = readFloatStereoWav (file, sampleRate);

    if (! rendered)
        return 1;

    const auto expected = playModelAtTheirFrames (groove::noteOns (sampleRate), groove::framesUntilSilent (sampleRate));

    if (const auto same = sameBits (*rendered, expected); ! same)
    {
        std::cerr << "the render differs from the engine model: " << same.message() << "\n";
        return 1;
    }

    std::cout << expected.getNumSamples() << " frames, bit for bit the engine model's\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "write-groove") == 0)
        return groove::writeMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2])) ? 0 : 1;

    if (argc == 3 && std::strcmp (argv[1], "compare") == 0)
        return compare (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    std::cerr << "usage: quintarelo_foreign_render_check write-groove OUT.mid | compare IN.wav\n";
    return 2;
}
