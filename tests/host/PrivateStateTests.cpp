// The wrapper's private data at the end of a state chunk holds the bypass state: the chunk the
// wrapper wrote itself restores the bypass state it saved.

#include "HostedKit.h"
#include "RawKit.h"
#include "StateChunks.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
class RawPrivateState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (module.getFactory(), nullptr) << module.getError();
        kit = std::make_unique<RawKit> (*module.getFactory(), blockSize);
        ASSERT_TRUE (kit->isReady());
    }

    // The chunk handed over in both kinds of stream, which the wrapper reads by different code.
    void restore (const Bytes& bytes)
    {
        for (const auto canTellItsSize : { false, true })
        {
            SCOPED_TRACE (canTellItsSize ? "in a stream that tells its size" : "in a stream that does not");
            ChunkStream chunk (canTellItsSize);
            chunk.bytes = bytes;
            EXPECT_EQ (kit->getComponent().setState (&chunk), kResultTrue);
        }
    }

    Bytes getState()
    {
        ChunkStream chunk;
        EXPECT_EQ (kit->getComponent().getState (&chunk), kResultOk);
        return chunk.bytes;
    }

    juce::AudioBuffer<float> playNote (int round)
    {
        return kit->play (blockSize, { noteOnAtMidiVelocity ((int16) (round % 16), (int16) (36 + round * 5 % 60), 1 + round * 17 % 127) });
    }

    juce::AudioBuffer<float> playModelNote (DrumEngineModel& model, int round)
    {
        return playModel (model, { blockSize, { on (1 + round % 16, 36 + round * 5 % 60, 1 + round * 17 % 127) } });
    }

    static constexpr int blockSize = 512;
    RawVst3Module module { bundleModulePath };
    std::unique_ptr<RawKit> kit;
};

// The component behind an instance of JUCE's hosting, for the chunk it saves itself.
Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;

    instance.getExtensions (visitor);
    return visitor.component;
}
} // namespace

// What the wrapper writes is what a host stores in its projects, so it must not change by a byte.
TEST_F (RawPrivateState, SavesTheChunkTheFrameworkWrites)
{
    EXPECT_EQ (getState(), savedChunk (false));
}

// The controller switches bypass on, as a host's bypass button does, and the chunk then saved
// switches it on in a fresh component: it plays nothing, and starts no voice for later, until a
// chunk saved without bypass switches it off again.
TEST_F (RawPrivateState, RestoresTheBypassStateItSaved)
{
    auto hosted = loadKit (44100.0, blockSize);
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (hosted->getBypassParameter(), nullptr);
    hosted->getBypassParameter()->setValueNotifyingHost (1.0f);

    juce::MidiBuffer midi;
    playHosted (*hosted, { blockSize, {} }, midi);

    auto* hostedComponent = componentOf (*hosted);
    ASSERT_NE (hostedComponent, nullptr);
    ChunkStream bypassedChunk;
    ASSERT_EQ (hostedComponent->getState (&bypassedChunk), kResultOk);
    EXPECT_EQ (bypassedChunk.bytes, savedChunk (true));

    restore (bypassedChunk.bytes);
    EXPECT_EQ (getState(), savedChunk (true));
    EXPECT_TRUE (isSilent (playNote (0)));

    restore (savedChunk (false));
    EXPECT_EQ (getState(), savedChunk (false));
    DrumEngineModel model (decodeKit());
    EXPECT_TRUE (sameBits (playNote (1), playModelNote (model, 1)));
}
