// The LV2 plug-in's run once instantiated and run once: every MIDI scenario in its own blocks of
// changing sizes, and bursts that start as many voices as the processor holds, without one heap
// allocation or release on the thread that runs it.

#include "AllocationCounter.h"
#include "LilvInstrument.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::test;

namespace
{
struct AllocationCase
{
    std::string name;
    std::vector<Block> blocks;
    int maxBlockLength;
    size_t sequenceCapacity;
};

void PrintTo (const AllocationCase& c, std::ostream* os) { *os << c.name; }

// An atom event of a three-byte MIDI message: its frame time, its atom header, its padded body.
constexpr size_t bytesPerNoteEvent = 8 + 8 + 8;
constexpr size_t sequenceHeaderBytes = 16;

// The processor keeps room for this many voices; past it the voice list grows, by design.
constexpr int mostVoices = 1024;

// numBlocks blocks of notesPerBlock note-ons spread over each, in an input sequence just large
// enough, then quiet until every voice has ended.
AllocationCase burst (std::string name, int numBlocks, int notesPerBlock, int blockSize)
{
    AllocationCase c { std::move (name), {}, blockSize, sequenceHeaderBytes + bytesPerNoteEvent * (size_t) notesPerBlock };

    for (int b = 0; b < numBlocks; ++b)
    {
        Block block { blockSize, {} };

        for (int n = 0; n < notesPerBlock; ++n)
            block.messages.push_back (on (1 + n % 16, n % 128, 1 + n % 127, n * blockSize / notesPerBlock));

        c.blocks.push_back (std::move (block));
    }

    appendTail (c.blocks);
    return c;
}

std::vector<AllocationCase> allocationCases()
{
    std::vector<AllocationCase> cases;

    for (auto& scenario : midiScenarios())
        cases.push_back ({ scenario.name, std::move (scenario.blocks), MidiScenario::maxBlockSize, 8192 });

    // Every voice in one block, and in blocks whose sequences are as full as the 8192 bytes the
    // plug-in's description asks of a host.
    cases.push_back (burst ("EveryVoiceInOneBlock", 1, mostVoices, 4096));
    cases.push_back (burst ("FullSequencesInARow", 3, (int) ((8192 - sequenceHeaderBytes) / bytesPerNoteEvent), 512));
    return cases;
}

struct Counted
{
    long allocations = 0, releases = 0;
    size_t sent = 0, received = 0;
};

// The case's blocks through a fresh instance that has run once, counting on this thread what each
// run allocates and releases.
Counted countWhilePlaying (const AllocationCase& c)
{
    const LilvBundle bundle;
    const auto* plugin = bundle.getInstrument();
    LilvInstrument instrument (bundle, *plugin, 48000.0, c.maxBlockLength, c.sequenceCapacity);
    Counted counted;

    if (! instrument.isReady())
    {
        ADD_FAILURE() << instrument.getError();
        return counted;
    }

    instrument.run (c.maxBlockLength);

    for (const auto& block : c.blocks)
    {
        if (! instrument.setInput (block.messages))
        {
            ADD_FAILURE() << instrument.getError();
            break;
        }

        {
            AllocationCounter counter;
            instrument.run (block.numFrames);
            counted.allocations += counter.getAllocations();
            counted.releases += counter.getReleases();
        }

        counted.sent += block.messages.size();
        counted.received += (size_t) instrument.getInputContents().midiEvents;
    }

    std::cout << c.name << ": " << c.blocks.size() << " blocks of up to " << c.maxBlockLength << " frames, " << counted.sent
              << " MIDI events, " << counted.allocations << " allocations, " << counted.releases << " releases" << std::endl;
    return counted;
}
} // namespace

class Lv2Allocation : public ::testing::TestWithParam<AllocationCase>
{
};

TEST_P (Lv2Allocation, RunNeitherAllocatesNorReleasesOnceRunOnce)
{
    const auto counted = countWhilePlaying (GetParam());

    EXPECT_EQ (counted.allocations, 0);
    EXPECT_EQ (counted.releases, 0);
    EXPECT_EQ (counted.received, counted.sent) << "the input sequences did not hold every message";
}

INSTANTIATE_TEST_SUITE_P (Cases, Lv2Allocation, ::testing::ValuesIn (allocationCases()), [] (const auto& test) { return test.param.name; });

// The plug-in's library, which the host opens, allocates through this program's malloc too: past
// the room it keeps, the processor's voice list grows, and the counter sees it.
TEST (Lv2AllocationCounter, SeesThePluginGrowItsVoiceList)
{
    EXPECT_GT (countWhilePlaying (burst ("PastTheVoiceRoom", 1, 2 * mostVoices, 4096)).allocations, 0);
}
