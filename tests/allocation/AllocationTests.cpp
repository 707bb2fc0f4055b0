// The audio callback once prepared: thousands of blocks of every size, up to a thousand and
// twenty-four voices at once, starting and ending, and not one heap allocation or release.

#include "AllocationCounter.h"
#include "VellamoroAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using quintarelo::test::AllocationCounter;

namespace
{
constexpr int maxVoices = (int) VellamoroAudioProcessor::reservedVoices;
constexpr int maxFrames = 4096;

// How many note-ons the next block brings: phases that fill the list to the limit, add a few,
// or add none so that every voice ends and the list runs dry.
int notesFor (int block, int numVoices, std::mt19937& rng)
{
    const int room = maxVoices - numVoices;

    switch ((block / 250) % 3)
    {
        case 0: return room;
        case 1: return std::min (room, std::uniform_int_distribution<int> (0, 8) (rng));
        default: return 0;
    }
}
} // namespace

TEST (Allocation, TheCounterSeesOperatorNewAndMalloc)
{
    AllocationCounter counter;

    // Held in volatile pointers, so that the compiler cannot leave out either pair.
    int* volatile value = new int (1);
    void* volatile block = std::malloc (16);
    std::free (block);
    delete value;

    EXPECT_EQ (counter.getAllocations(), 2);
    EXPECT_EQ (counter.getReleases(), 2);
}

TEST (Allocation, ProcessBlockNeitherAllocatesNorReleasesOncePrepared)
{
    VellamoroAudioProcessor processor;
    processor.prepareToPlay (44100.0, maxFrames);

    std::mt19937 rng (7);
    const int blockSizes[] = { 0, 1, 7, 32, 64, 128, 480, 512, 1024, 4096 };
    std::vector<float> left (maxFrames), right (maxFrames);
    float* const channels[] = { left.data(), right.data() };
    juce::MidiBuffer midi;
    midi.ensureSize (3 * 16 * (size_t) maxVoices);

    long allocations = 0, releases = 0, started = 0;
    size_t mostVoices = 0;
    bool ranDry = false;

    for (int block = 0; block < 6000; ++block)
    {
        const int numFrames = blockSizes[std::uniform_int_distribution<size_t> (0, std::size (blockSizes) - 1) (rng)];
        const int numNotes = notesFor (block, (int) processor.getActiveVoices().size(), rng);

        midi.clear();
        for (int n = 0; n < numNotes; ++n)
            midi.addEvent (juce::MidiMessage::noteOn (1 + n % 16, 24 + (block + n) % 96, (juce::uint8) (1 + n % 127)), n % std::max (1, numFrames));

        // A host hands its own channel memory over in a fresh buffer for every block.
        juce::AudioBuffer<float> output (channels, 2, numFrames);

        {
            AllocationCounter counter;
            processor.processBlock (output, midi);
            allocations += counter.getAllocations();
            releases += counter.getReleases();
        }

        started += numNotes;
        mostVoices = std::max (mostVoices, processor.getActiveVoices().size());
        ranDry = ranDry || (started > 0 && processor.getActiveVoices().empty());
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (releases, 0);

    // The run did what it is meant to exercise.
    EXPECT_EQ (mostVoices, (size_t) maxVoices);
    EXPECT_GT (started, 10 * maxVoices);
    EXPECT_TRUE (ranDry);
}
