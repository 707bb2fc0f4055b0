/*
 * Writes the note-ons that bring the engine's voice list up to a target, which grows with the
 * frames played until the longest sample's length has passed.
 */
#include "SteadyVoices.h"

#include <algorithm>

namespace quintarelo::benchmarks
{
SteadyVoices::SteadyVoices (int voices, std::vector<int> lengths)
    : numVoices (voices), sampleLengths (std::move (lengths))
{
    longestSample = *std::max_element (sampleLengths.begin(), sampleLengths.end());
    midi.ensureSize (16 * (size_t) numVoices);
}

// The target rounds up: 4 voices, 512 frames so far and a longest sample of 1000 give 3047 / 1000,
// so 3.
juce::MidiBuffer& SteadyVoices::topUp (size_t numListed)
{
    // Once the list has filled up, the division is left out of the timed blocks.
    const auto wanted = framesSoFar >= longestSample
                            ? (std::int64_t) numVoices
                            : std::min<std::int64_t> (numVoices, (numVoices * framesSoFar + longestSample - 1) / longestSample);

    if (! midi.isEmpty())
        midi.clear();

    for (auto n = (std::int64_t) numListed; n < wanted; ++n)
    {
        // 36 is a multiple of 12, so the note's pitch class equals nextSlot.
        const juce::uint8 noteOn[] = { 0x99, (juce::uint8) (36 + nextSlot), 100 };
        midi.addEvent (noteOn, 3, 0);
        startedFrames += sampleLengths[(size_t) nextSlot];
        nextSlot = (nextSlot + 1) % (int) sampleLengths.size();
    }

    return midi;
}
} // namespace quintarelo::benchmarks
