// The wrapper's private data at the end of a state chunk holds the bypass state. A host hands the
// wrapper chunks from project files, which may be corrupt or made to harm: a broken private part
// must be ignored without a crash, a hang or a read outside the chunk, while the chunk the wrapper
// wrote itself restores the bypass state it saved.

#include "HostedKit.h"
#include "RawKit.h"
#include "StateChunks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <functional>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
// JUCE's tree reader takes these counts at their word: loops of 2^31 steps, allocations
// of 2^31 entries, and one stack frame per nesting level.
constexpr unsigned char hugeCount[] = { 0x04, 0xff, 0xff, 0xff, 0x7f };

Bytes withHugeCount (Bytes before, Bytes after = {})
{
    before.insert (before.end(), std::begin (hugeCount), std::end (hugeCount));
    append (before, after);
    return before;
}

Bytes repeated (Bytes start, const Bytes& level, int times)
{
    for (int i = 0; i < times; ++i)
        append (start, level);

    return start;
}

struct BrokenChunk
{
    const char* what;
    Bytes chunk;
};

const std::vector<BrokenChunk>& brokenChunks()
{
    static const std::vector<BrokenChunk> chunks {
        { "declared private size 2^40 + 16", frame ({}, {}, (1ull << 40) + 16) },
        { "declared private size 4000", frame ({}, {}, 4000) },
        { "declared private size one more than fits", frame ({ 1, 2, 3 }, { 4, 5, 6 }, 7) },
        { "no room for the zero", [] { auto c = frame ({}, {}, 0); c.erase (c.begin(), c.begin() + (std::ptrdiff_t) sizeFieldBytes); return c; }() },
        { "2^31 - 1 properties", frame ({}, withHugeCount ({ 'a', 0 })) },
        { "2^31 - 1 child trees", frame ({}, withHugeCount ({ 'a', 0, 0 }, { 'b', 0, 0, 0 })) },
        { "an array of 2^31 - 1 values", frame ({}, withHugeCount ({ 'a', 0, 1, 1, 'p', 0, 1, 1, 7 }, { 0 })) },
        { "a block of 2^31 - 1 bytes", frame ({}, withHugeCount ({ 'a', 0, 1, 1, 'p', 0 }, { 8, 0 })) },
        { "50 000 nested child trees", frame ({}, repeated ({}, { 'a', 0, 0, 1, 1 }, 50000)) },
        { "100 000 nested arrays", frame ({}, repeated ({ 'a', 0, 1, 1, 'p', 0 }, { 1, 2, 7, 1, 1 }, 100000)) },
    };

    return chunks;
}

// Private parts the wrapper's old reader would have taken as a bypass state, though the wrapper
// never writes them.
const std::vector<BrokenChunk>& otherTrees()
{
    const auto tree = [] (std::function<void (juce::ValueTree&)> change) {
        juce::ValueTree privateData { juce::Identifier (privateTag) };
        privateData.setProperty ("Bypass", false, nullptr);
        change (privateData);

        juce::MemoryOutputStream out;
        privateData.writeToStream (out);
        const auto* data = static_cast<const unsigned char*> (out.getData());
        return frame ({}, Bytes (data, data + out.getDataSize()));
    };

    static const std::vector<BrokenChunk> chunks {
        { "bypass as an int", tree ([] (auto& t) { t.setProperty ("Bypass", 0, nullptr); }) },
        { "no bypass property", tree ([] (auto& t) { t.removeProperty ("Bypass", nullptr); }) },
        { "another property too", tree ([] (auto& t) { t.setProperty ("Other", 1, nullptr); }) },
        { "a child tree", tree ([] (auto& t) { t.appendChild (juce::ValueTree ("Child"), nullptr); }) },
        { "another name", [] { auto data = savedPrivateData (false); data[0] = 'X'; return frame ({}, data); }() },
        { "a byte after the tree", [] { auto data = savedPrivateData (false); data.push_back (0); return frame ({}, data); }() },
    };

    return chunks;
}

// Every chunk above, which leaves the bypass state as it was.
std::vector<BrokenChunk> ignoredChunks()
{
    auto chunks = brokenChunks();
    chunks.insert (chunks.end(), otherTrees().begin(), otherTrees().end());
    return chunks;
}

void PrintTo (const BrokenChunk& chunk, std::ostream* os) { *os << chunk.what; }

// A chunk's description as a test name: its letters and digits, each word capitalised.
std::string nameOf (const BrokenChunk& chunk)
{
    std::string name;
    bool wordStart = true;

    for (const char* c = chunk.what; *c != 0; ++c)
    {
        if (std::isalnum ((unsigned char) *c) == 0)
        {
            wordStart = true;
            continue;
        }

        name += wordStart ? (char) std::toupper ((unsigned char) *c) : *c;
        wordStart = false;
    }

    return name;
}

// Long enough for any chunk here to be read many times over, short of the hangs they once caused.
constexpr double hangLimitSeconds = 5.0;

class RawPrivateState : public RawKitTest
{
protected:
    // The chunk handed over in both kinds of stream, which the wrapper reads by different code.
    void restore (const Bytes& bytes)
    {
        for (const auto canTellItsSize : { false, true })
        {
            SCOPED_TRACE (canTellItsSize ? "in a stream that tells its size" : "in a stream that does not");
            quintarelo::vst3host::ChunkStream chunk (canTellItsSize);
            chunk.bytes = bytes;

            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ (kit->getComponent().setState (&chunk), kResultTrue);
            EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(), hangLimitSeconds);
        }
    }

    Bytes getState()
    {
        quintarelo::vst3host::ChunkStream chunk;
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
TEST_F (RawPrivateState, SavesTheChunkJuceWrites)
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
    quintarelo::vst3host::ChunkStream bypassedChunk;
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

// A chunk whose private part is broken, or one the wrapper never writes, is ignored whether bypass
// is on or off: the component saves what it saved before, plays on the voices it has and starts
// new ones as its model does, or plays nothing while bypassed.
class RawIgnoredPrivateState : public RawPrivateState, public ::testing::WithParamInterface<std::tuple<bool, BrokenChunk>>
{
};

TEST_P (RawIgnoredPrivateState, LeavesTheBypassStateAsItWas)
{
    const auto& [bypassed, ignored] = GetParam();

    if (bypassed)
        restore (savedChunk (true));

    DrumEngineModel model (decodeKit());
    const auto before = playNote (0);
    restore (ignored.chunk);
    EXPECT_EQ (getState(), savedChunk (bypassed));
    const auto after = playNote (1);

    if (bypassed)
    {
        EXPECT_TRUE (isSilent (before) && isSilent (after));
    }
    else
    {
        EXPECT_TRUE (sameBits (before, playModelNote (model, 0)));
        EXPECT_TRUE (sameBits (after, playModelNote (model, 1)));
    }
}

INSTANTIATE_TEST_SUITE_P (Chunks,
                          RawIgnoredPrivateState,
                          ::testing::Combine (::testing::Bool(), ::testing::ValuesIn (ignoredChunks())),
                          [] (const auto& test) { return (std::get<0> (test.param) ? "Bypassed" : "Playing") + nameOf (std::get<1> (test.param)); });
