// Ten thousand state chunks handed to the raw component through IComponent::setState, nearly all
// of them broken. JUCE's wrapper reads a chunk from its end: a 15-byte tag, before it the
// size of its private data as 8 bytes, before that the private data (a serialised ValueTree) and
// an 8-byte zero; whatever comes first is the plug-in's own, which the plug-in ignores. Random
// bytes alone stop at the tag, so most inputs carry the framing with random parts inside it.
// Every other input comes in a stream that can tell its size, which the wrapper reads differently.

#include "HostedKit.h"
#include "RawKit.h"
#include "StateChunks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
Bytes randomBytes (juce::Random& random, int size)
{
    Bytes bytes ((size_t) size);

    for (auto& byte : bytes)
        byte = (unsigned char) random.nextInt (256);

    return bytes;
}

juce::Identifier randomName (juce::Random& random)
{
    juce::String name;

    for (int i = 1 + random.nextInt (8); --i >= 0;)
        name << (juce::juce_wchar) ('a' + random.nextInt (26));

    return name;
}

juce::var randomValue (juce::Random& random, int depth)
{
    switch (random.nextInt (depth > 0 ? 7 : 6))
    {
        case 0: return random.nextInt();
        case 1: return random.nextInt64();
        case 2: return random.nextDouble() * 1.0e6;
        case 3: return random.nextBool();
        case 4: return randomName (random).toString();
        case 5:
        {
            const auto bytes = randomBytes (random, random.nextInt (40));
            return juce::MemoryBlock (bytes.data(), bytes.size());
        }
        default:
        {
            juce::Array<juce::var> values;

            for (int i = random.nextInt (4); --i >= 0;)
                values.add (randomValue (random, depth - 1));

            return values;
        }
    }
}

// A tree of the kind the private part holds, with random names, values and children.
juce::ValueTree randomTree (juce::Random& random, int depth)
{
    juce::ValueTree tree (random.nextInt (3) == 0 ? juce::Identifier (privateTag) : randomName (random));

    for (int i = random.nextInt (4); --i >= 0;)
        tree.setProperty (randomName (random), randomValue (random, 2), nullptr);

    for (int i = depth > 0 ? random.nextInt (3) : 0; --i >= 0;)
        tree.appendChild (randomTree (random, depth - 1), nullptr);

    return tree;
}

Bytes bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    const auto* data = static_cast<const unsigned char*> (out.getData());
    return { data, data + out.getDataSize() };
}

Bytes cutShort (juce::Random& random, Bytes bytes)
{
    bytes.resize ((size_t) random.nextInt ((int) bytes.size()));
    return bytes;
}

// The private data the wrapper saves, after random bytes of the plug-in's, declaring any size.
Bytes withSavedPrivateData (juce::Random& random, std::uint64_t declaredSize)
{
    return frame (randomBytes (random, random.nextInt (64)), savedPrivateData (false), declaredSize);
}

struct InputKind
{
    const char* name;
    int count;
    std::function<Bytes (juce::Random&, const Bytes& saved)> make;
};

const InputKind inputKinds[] = {
    { "random bytes", 1000, [] (auto& r, auto&) { return randomBytes (r, r.nextInt (300)); } },
    { "saved chunk cut short", 1000, [] (auto& r, auto& saved) { return cutShort (r, saved); } },
    { "random bytes before a saved chunk", 1000, [] (auto& r, auto& saved) { auto c = randomBytes (r, 1 + r.nextInt (200)); append (c, saved); return c; } },
    { "random bytes after a saved chunk", 1000, [] (auto& r, auto& saved) { auto c = saved; append (c, randomBytes (r, 1 + r.nextInt (64))); return c; } },
    { "saved chunk declaring a smaller private size", 500,
      [] (auto& r, auto&) { return withSavedPrivateData (r, (std::uint64_t) r.nextInt ((int) savedPrivateData (false).size())); } },
    { "saved chunk declaring a larger private size", 500,
      [] (auto& r, auto&) { return withSavedPrivateData (r, savedPrivateData (false).size() + 1 + (std::uint64_t) r.nextInt64()); } },
    { "private part with no room for the zero", 500,
      [] (auto& r, auto&) {
          auto chunk = frame ({}, bytesOf (randomTree (r, 2)));
          const auto cut = 1 + (size_t) r.nextInt ((int) sizeFieldBytes); // the zero, or part of it, missing
          chunk.erase (chunk.begin(), chunk.begin() + (std::ptrdiff_t) cut);
          return chunk;
      } },
    { "random tree", 2000, [] (auto& r, auto&) { return frame (randomBytes (r, r.nextInt (64)), bytesOf (randomTree (r, 3))); } },
    { "random tree cut short", 1500, [] (auto& r, auto&) { return frame (randomBytes (r, r.nextInt (64)), cutShort (r, bytesOf (randomTree (r, 3)))); } },
    { "random tree with random bytes after it", 1000,
      [] (auto& r, auto&) { auto tree = bytesOf (randomTree (r, 3)); append (tree, randomBytes (r, 1 + r.nextInt (64))); return frame ({}, tree); } },
};

// How far into the wrapper's parser one input gets, read the way the wrapper reads it.
struct Reach
{
    int withTag = 0, withPrivateData = 0, withTree = 0, properties = 0, children = 0;

    void count (const Bytes& chunk)
    {
        const auto trailer = privateTag.size() + sizeFieldBytes;

        if (chunk.size() < trailer || std::memcmp (chunk.data() + chunk.size() - privateTag.size(), privateTag.data(), privateTag.size()) != 0)
            return;

        ++withTag;
        std::uint64_t privateSize = 0;
        std::memcpy (&privateSize, chunk.data() + chunk.size() - trailer, sizeFieldBytes);

        if (privateSize == 0 || privateSize > chunk.size() - trailer)
            return;

        ++withPrivateData;
        const auto tree = juce::ValueTree::readFromData (chunk.data() + chunk.size() - trailer - privateSize, privateSize);

        if (! tree.isValid())
            return;

        ++withTree;
        countTree (tree);
    }

    void countTree (const juce::ValueTree& tree)
    {
        properties += tree.getNumProperties();
        children += tree.getNumChildren();

        for (const auto& child : tree)
            countTree (child);
    }
};

class RawStateFuzz : public RawKitTest
{
protected:
    // A few notes through the kit and the model, which must stay in step.
    void expectPlaysLikeTheModel (DrumEngineModel& model, int round)
    {
        const auto note = (int16) (24 + round * 7 % 80);
        const auto played = kit->play (blockSize, { noteOnAtMidiVelocity ((int16) (round % 16), note, 1 + round * 13 % 127, round % blockSize) });
        EXPECT_TRUE (sameBits (played, playModel (model, { blockSize, { on (1 + round % 16, note, 1 + round * 13 % 127) } })));
        EXPECT_TRUE (sameBits (kit->play (blockSize / 3, {}), playModel (model, { blockSize / 3, {} })));
    }
};
} // namespace

// The kit keeps playing while chunks arrive, as when a host loads a preset during playback, and
// after them it still activates and plays as a fresh model.
TEST_F (RawStateFuzz, BrokenChunksLeaveTheKitPlaying)
{
    quintarelo::vst3host::ChunkStream savedStream;
    ASSERT_EQ (kit->getComponent().getState (&savedStream), kResultOk);
    const auto saved = savedStream.bytes;

    juce::Random random (20261221);
    DrumEngineModel model (decodeKit());
    Reach reach;
    int inputs = 0;

    for (const auto& kind : inputKinds)
    {
        SCOPED_TRACE (kind.name);

        for (int i = 0; i < kind.count; ++i)
        {
            quintarelo::vst3host::ChunkStream chunk (i % 2 == 1);
            chunk.bytes = kind.make (random, saved);
            reach.count (chunk.bytes);
            ++inputs;

            // An empty stream is the only one the wrapper refuses; every other goes to the plug-in.
            ASSERT_EQ (kit->getComponent().setState (&chunk), chunk.bytes.empty() ? kResultFalse : kResultTrue) << "input " << i;
        }

        expectPlaysLikeTheModel (model, inputs);
    }

    kit->deactivate();
    kit->activate();
    model.reset();

    for (int round = 0; round < 4; ++round)
        expectPlaysLikeTheModel (model, round);

    quintarelo::vst3host::ChunkStream after;
    ASSERT_EQ (kit->getComponent().getState (&after), kResultOk);
    EXPECT_EQ (after.bytes, saved) << "the plug-in keeps no state, so no input may leave any behind";

    // Unless most inputs get past each of the reader's checks, the chunks try little more than its
    // first; the bounds sit a little under what these seeded inputs reach (7013, 6441, 6388 of
    // 10000 inputs, 26110 properties, 12245 children).
    EXPECT_GE (reach.withTag, 7 * inputs / 10);
    EXPECT_GE (reach.withPrivateData, 6 * inputs / 10);
    EXPECT_GE (reach.withTree, 6 * inputs / 10);
    EXPECT_GE (reach.properties, 2 * inputs);
    EXPECT_GE (reach.children, inputs);

    std::cout << inputs << " inputs: " << reach.withTag << " end in the wrapper's tag, " << reach.withPrivateData
              << " hand it private data, " << reach.withTree << " of them read as a tree, with " << reach.properties
              << " properties and " << reach.children << " child trees in all\n";
}
