// The decoded kit that the instances of one process share: one copy while any instance is
// prepared, gone with the last, and whole for every instance however many prepare at once.

#include "BufferChecks.h"
#include "DrumEngineModel.h"
#include "VellamoroAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quintarelo::test;

namespace
{
// Every slot's frames live where the kit's do.
::testing::AssertionResult playsFrom (const VellamoroAudioProcessor& processor, const VellamoroDecodedKit& kit)
{
    const auto& table = processor.getSampleTable();
    const auto& samples = kit.getSamples();

    if (table.size() != samples.size())
        return ::testing::AssertionFailure() << table.size() << " slots, the kit has " << samples.size();

    for (size_t slot = 0; slot < table.size(); ++slot)
        for (int channel = 0; channel < samples[slot].getNumChannels(); ++channel)
            if (table[slot].getReadPointer (channel) != samples[slot].getReadPointer (channel))
                return ::testing::AssertionFailure() << "slot " << slot << " channel " << channel << " is a copy of its own";

    return ::testing::AssertionSuccess();
}

// One block with every drum in it, played by the processor and by the model.
::testing::AssertionResult playsEveryDrumAsTheModel (VellamoroAudioProcessor& processor, const std::vector<juce::AudioBuffer<float>>& kit)
{
    juce::MidiBuffer midi;

    for (int note = 36; note < 48; ++note)
        midi.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 100), 0);

    juce::AudioBuffer<float> played (2, 512), expected (2, 512);
    played.clear();
    expected.clear();
    processor.processBlock (played, midi);
    DrumEngineModel (kit).process (expected, midi);
    return sameBits (played, expected);
}
} // namespace

TEST (ProcessorKitSharing, InstancesPlayOneCopyThatGoesWithTheLastInstance)
{
    juce::WavAudioFormat wav;
    auto first = std::make_unique<VellamoroAudioProcessor>(), second = std::make_unique<VellamoroAudioProcessor>();
    first->prepareToPlay (44100.0, 512);
    second->prepareToPlay (48000.0, 128);

    const std::weak_ptr<const VellamoroDecodedKit> kit = VellamoroDecodedKit::acquire (wav);
    ASSERT_FALSE (kit.expired()) << "the prepared instances hold no kit";
    EXPECT_TRUE (playsFrom (*first, *kit.lock()));
    EXPECT_TRUE (playsFrom (*second, *kit.lock()));

    // Released, an instance plays nothing but keeps the kit: prepared again, as a host does
    // between renders, it plays the same copy, with no other instance left to hold it.
    first->releaseResources();
    EXPECT_TRUE (first->getSampleTable().empty());
    EXPECT_TRUE (playsEveryDrumAsTheModel (*second, decodeKit()));
    second.reset();
    ASSERT_FALSE (kit.expired()) << "freed while a released instance lives";
    first->prepareToPlay (48000.0, 256);
    EXPECT_TRUE (playsFrom (*first, *kit.lock()));

    // The last holder goes without a release.
    first.reset();
    EXPECT_TRUE (kit.expired()) << "still held with no instance left";
}

// Instances are made, prepared, released and ended at once on many threads, so that the kit is
// freed and decoded again while others ask for it; each one must get the whole kit every time.
TEST (ProcessorKitSharing, ConcurrentInstancesEachGetTheWholeKit)
{
    constexpr int numThreads = 8, rounds = 6;
    const auto reference = decodeKit();
    std::atomic<int> waiting { numThreads }, failures { 0 };
    std::vector<std::thread> threads;

    for (int i = 0; i < numThreads; ++i)
        threads.emplace_back ([&] {
            for (--waiting; waiting > 0;)
                std::this_thread::yield();

            for (int round = 0; round < rounds; ++round)
            {
                VellamoroAudioProcessor p;
                p.prepareToPlay (44100.0, 512);
                const auto& table = p.getSampleTable();
                bool whole = table.size() == reference.size();

                for (size_t slot = 0; whole && slot < table.size(); ++slot)
                    whole = sameBits (table[slot], reference[slot]);

                if (! whole || ! playsEveryDrumAsTheModel (p, reference))
                    ++failures;

                p.releaseResources();
            }
        });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (failures, 0) << "of " << numThreads * rounds << " prepares";
}
