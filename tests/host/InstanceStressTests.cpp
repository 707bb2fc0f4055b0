// Many instances, many activations and state moved between instances: however often a host does
// these things, every instance plays exactly as its own model and nothing of one reaches another.

#include "HostedKit.h"
#include "RawKit.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
constexpr int maxBlockSize = 512;

// Sizes that leave voices part-played at the end of most blocks.
constexpr int blockSizes[] = { 1, 37, 512, 200, 64, 511, 3, 256 };

int blockSizeFor (int index) { return blockSizes[(size_t) index % std::size (blockSizes)]; }

// Each instance gets its own notes: a different drum, channel, velocity and rhythm.
std::vector<TimedMessage> notesFor (int instance, int block)
{
    if ((block + instance) % (1 + instance % 5) != 0)
        return {};

    return { on (1 + instance % 16, (instance * 5 + block * 7) % 128, 1 + (instance * 37 + block * 11) % 127) };
}
} // namespace

//==============================================================================
TEST (InstanceStress, SixtyFourInstancesEachPlayAsTheirOwnModel)
{
    constexpr int numInstances = 64, numBlocks = 240;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> kits;
    std::vector<DrumEngineModel> models;
    const auto kit = decodeKit();

    for (int i = 0; i < numInstances; ++i)
    {
        kits.push_back (loadKit (44100.0, maxBlockSize));
        ASSERT_NE (kits.back(), nullptr) << "instance " << i;
        models.emplace_back (kit);
    }

    int sounding = 0;

    for (int block = 0; block < numBlocks; ++block)
        for (int i = 0; i < numInstances; ++i)
        {
            const Block b { blockSizeFor (block + i), notesFor (i, block) };
            juce::MidiBuffer midiOut;
            const auto expected = playModel (models[(size_t) i], b);
            ASSERT_TRUE (sameBits (playHosted (*kits[(size_t) i], b, midiOut), expected)) << "instance " << i << ", block " << block;
            sounding += isSilent (expected) ? 0 : 1;
        }

    EXPECT_GT (sounding, numInstances * numBlocks / 2) << "most blocks should carry sound";
}

//==============================================================================
using InstanceLifecycleStress = RawKitTest;

// A host deactivates to change settings, to save power, or on a transport stop, with voices
// sounding. When it activates again, nothing from before may be heard.
TEST_F (InstanceLifecycleStress, NoVoiceSurvivesAThousandDeactivations)
{
    DrumEngineModel model (decodeKit());

    for (int cycle = 0; cycle < 1000; ++cycle)
    {
        SCOPED_TRACE ("cycle " + std::to_string (cycle));

        // Notes that are still sounding when the kit is switched off.
        for (int block = 0; block < 2; ++block)
        {
            const Block b { blockSizeFor (cycle + block), notesFor (cycle, block * 2) };
            ASSERT_TRUE (sameBits (kit->play (b.numFrames, eventsOf (b.messages)), playModel (model, b)));
        }

        kit->deactivate();

        // A host that goes on calling process while the kit is off gets silence, and the notes
        // it sends meanwhile start nothing.
        if (cycle % 10 == 0)
        {
            ASSERT_TRUE (isSilent (kit->play (blockSizeFor (cycle), { noteOnAtMidiVelocity (0, 49, 127) })));
        }

        kit->activate();
        model.reset();

        ASSERT_TRUE (isSilent (kit->play (blockSizeFor (cycle + 5), {})));

        const Block b { blockSizeFor (cycle + 3), { on (1 + cycle % 16, cycle % 128, 1 + cycle % 127) } };
        ASSERT_TRUE (sameBits (kit->play (b.numFrames, eventsOf (b.messages)), playModel (model, b)));
    }
}

//==============================================================================
// A chunk saved from one sounding instance and restored into another sounding instance changes
// what neither plays, and restored into a fresh instance it starts nothing: the plug-in keeps no
// state, and voices are not state. Each instance saves the chunk it was given, byte for byte.
class StateRestore : public ::testing::TestWithParam<const char*>
{
protected:
    // One instance through one of the two paths a host has to the component.
    struct Kit
    {
        virtual ~Kit() = default;
        virtual bool isReady() const = 0;
        virtual juce::AudioBuffer<float> play (const Block& block) = 0;
        virtual juce::MemoryBlock getState() = 0;
        virtual void setState (const juce::MemoryBlock& state) = 0;
    };

    struct HostedStateKit : Kit
    {
        std::unique_ptr<juce::AudioPluginInstance> instance = loadKit (44100.0, maxBlockSize);

        bool isReady() const override { return instance != nullptr; }

        juce::AudioBuffer<float> play (const Block& block) override
        {
            juce::MidiBuffer midiOut;
            return playHosted (*instance, block, midiOut);
        }

        juce::MemoryBlock getState() override
        {
            juce::MemoryBlock state;
            instance->getStateInformation (state);
            return state;
        }

        void setState (const juce::MemoryBlock& state) override { instance->setStateInformation (state.getData(), (int) state.getSize()); }
    };

    struct RawStateKit : Kit
    {
        explicit RawStateKit (IPluginFactory& factory) : kit (factory, maxBlockSize) {}

        RawKit kit;

        bool isReady() const override { return kit.isReady(); }
        juce::AudioBuffer<float> play (const Block& block) override { return kit.play (block.numFrames, eventsOf (block.messages)); }

        juce::MemoryBlock getState() override
        {
            quintarelo::vst3host::ChunkStream chunk;
            EXPECT_EQ (kit.getComponent().getState (&chunk), kResultOk);
            return { chunk.bytes.data(), chunk.bytes.size() };
        }

        void setState (const juce::MemoryBlock& state) override
        {
            quintarelo::vst3host::ChunkStream chunk;
            chunk.bytes.assign (state.begin(), state.end());
            EXPECT_EQ (kit.getComponent().setState (&chunk), kResultTrue);
        }
    };

    std::unique_ptr<Kit> makeKit()
    {
        if (std::string (GetParam()) == "JuceHosting")
            return std::make_unique<HostedStateKit>();

        return std::make_unique<RawStateKit> (*module.getFactory());
    }

    quintarelo::vst3host::Vst3Module module { bundleModulePath };
};

TEST_P (StateRestore, LeavesBothInstancesPlayingAsTheirModels)
{
    ASSERT_NE (module.getFactory(), nullptr) << module.getError();
    auto source = makeKit();
    auto target = makeKit();
    ASSERT_TRUE (source->isReady() && target->isReady());
    const auto kit = decodeKit();
    DrumEngineModel sourceModel (kit), targetModel (kit);

    const auto playBoth = [&] (int block) {
        const Block forSource { blockSizeFor (block), notesFor (3, block) };
        const Block forTarget { blockSizeFor (block + 1), notesFor (10, block) };
        EXPECT_TRUE (sameBits (source->play (forSource), playModel (sourceModel, forSource))) << "source, block " << block;
        EXPECT_TRUE (sameBits (target->play (forTarget), playModel (targetModel, forTarget))) << "target, block " << block;
    };

    for (int block = 0; block < 20; ++block)
        playBoth (block);

    ASSERT_FALSE (sourceModel.getVoices().empty() || targetModel.getVoices().empty()) << "both should be sounding";
    const auto saved = source->getState();
    EXPECT_GT (saved.getSize(), 0u);

    for (int restore = 0; restore < 10; ++restore)
    {
        target->setState (saved);
        source->setState (saved);
        playBoth (20 + restore);
    }

    EXPECT_EQ (target->getState(), saved);

    auto fresh = makeKit();
    ASSERT_TRUE (fresh->isReady());
    fresh->setState (saved);
    EXPECT_EQ (fresh->getState(), saved);
    DrumEngineModel freshModel (kit);

    for (const auto& block : std::vector<Block> { { maxBlockSize, {} }, { maxBlockSize, { on (1, 36, 100), on (2, 43, 70, 9) } }, { 300, {} }, { maxBlockSize, { on (7, 40, 127) } } })
        EXPECT_TRUE (sameBits (fresh->play (block), playModel (freshModel, block))) << "the fresh instance";
}

INSTANTIATE_TEST_SUITE_P (Paths, StateRestore, ::testing::Values ("JuceHosting", "RawComponent"),
                          [] (const auto& test) { return std::string (test.param); });
