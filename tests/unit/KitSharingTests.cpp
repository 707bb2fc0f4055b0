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

TEST (ProcessorKitSharing, InstancesPlayOneCopyThatGoesWithTheLastHolder)
{
    juce::WavAudioFormat wav;
    VellamoroAudioProcessor first;
    auto second = std::make_unique<VellamoroAudioProcessor>();
    first.prepareToPlay (44100.0, 512);
    second->prepareToPlay (48000.0, 128);

    const std::weak_ptr<const VellamoroDecodedKit> kit = VellamoroDecodedKit::acquire (wav);
    ASSERT_FALSE (kit.expired()) << "the prepared instances hold no kit";
    EXPECT_TRUE (playsFrom (first, *kit.lock()));
    EXPECT_TRUE (playsFrom (*second, *kit.lock()));

    first.releaseResources();
    EXPECT_TRUE (first.getSampleTable().empty());
    ASSERT_FALSE (kit.expired()) << "freed while an instance still plays it";
    EXPECT_TRUE (playsEveryDrumAsTheModel (*second, decodeKit()));

    // The last holder goes without a release.
    second.reset();
    EXPECT_TRUE (kit.expired()) << "still held with no instance prepared";

    first.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (playsEveryDrumAsTheModel (first, decodeKit()));
}

// Instances prepare and release at once on many threads, so that the kit is freed and decoded
// again while others ask for it; each one must get the whole kit every time.
TEST (ProcessorKitSharing, ConcurrentPreparesAndReleasesEachGetTheWholeKit)
{
    constexpr int numThreads = 8, rounds = 6;
    const auto reference = decodeKit();
    std::vector<std::unique_ptr<VellamoroAudioProcessor>> processors;

    for (int i = 0; i < numThreads; ++i)
        processors.push_back (std::make_unique<VellamoroAudioProcessor>());

    std::atomic<int> waiting { numThreads }, failures { 0 };
    std::vector<std::thread> threads;

    for (auto& processor : processors)
        threads.emplace_back ([&, &p = *processor] {
            for (--waiting; waiting > 0;)
                std::this_thread::yield();

            for (int round = 0; round < rounds; ++round)
            {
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
