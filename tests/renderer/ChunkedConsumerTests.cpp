// The chunks a render plays into, consumed in order beside the playing or after each chunk, by
// one consumer for render after render: what each render played reaches its own consume whole and
// in order, on the consumer's one thread when it has one, even after a render that failed or went
// unfinished.

#include "ChunkedConsumer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

using namespace quintarelo::render;

namespace
{
// What one render's consume was given: every frame's first sample, and the threads it ran on.
struct Consumed
{
    std::vector<float> frames;
    std::set<std::thread::id> threads;
    int numChannels = 0;
};

ChunkedConsumer::Consume into (Consumed& consumed)
{
    return [&consumed] (const juce::AudioBuffer<float>& chunk) {
        consumed.threads.insert (std::this_thread::get_id());
        consumed.numChannels = chunk.getNumChannels();

        for (int i = 0; i < chunk.getNumSamples(); ++i)
        {
            for (int channel = 1; channel < chunk.getNumChannels(); ++channel)
                EXPECT_EQ (chunk.getSample (channel, i), chunk.getSample (0, i) + (float) channel) << "channel " << channel;

            consumed.frames.push_back (chunk.getSample (0, i));
        }
    };
}

// Plays numFrames frames in blocks of blockSize, each frame numbered from first on channel 0 and
// one more on each later channel.
void play (ChunkedConsumer::Render& render, int numChannels, int numFrames, int blockSize, float first)
{
    for (int start = 0; start < numFrames; start += blockSize)
    {
        auto block = render.nextBlock (std::min (blockSize, numFrames - start));

        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, first + (float) (start + i + channel));
    }
}

std::vector<float> numbered (int numFrames, float first)
{
    std::vector<float> frames;

    for (int i = 0; i < numFrames; ++i)
        frames.push_back (first + (float) i);

    return frames;
}

struct Played
{
    int numChannels, numFrames, blockSize;
};

constexpr auto longRender = (int) ChunkedConsumer::framesInAllChunks + 12345;
} // namespace

// Long renders go to the thread, which stays the same one from render to render; short ones, and
// every render without a thread, are consumed on the playing thread.
TEST (ChunkedConsumer, HandsEachRenderOfASeriesToItsOwnConsumeWholeAndInOrder)
{
    const std::vector<Played> series { { 2, longRender, 512 }, { 2, 5000, 64 }, { 1, longRender, 4096 }, { 2, 3 * longRender, 1 } };

    for (const bool useThread : { true, false })
    {
        SCOPED_TRACE (useThread ? "with a thread" : "without a thread");
        ChunkedConsumer consumer (useThread);
        std::set<std::thread::id> consumingThreads;

        for (const auto& played : series)
        {
            SCOPED_TRACE (std::to_string (played.numFrames) + " frames of " + std::to_string (played.numChannels) + " channels");
            Consumed consumed;
            const auto first = (float) played.numFrames; // unlike any render's before
            auto render = consumer.start (played.numChannels, into (consumed), played.numFrames);
            play (render, played.numChannels, played.numFrames, played.blockSize, first);
            render.finish();

            EXPECT_EQ (consumed.numChannels, played.numChannels);
            EXPECT_EQ (consumed.frames, numbered (played.numFrames, first));
            const bool onThread = useThread && played.numFrames > ChunkedConsumer::framesInAllChunks;
            ASSERT_EQ (consumed.threads.size(), 1u);
            EXPECT_EQ (*consumed.threads.begin() == std::this_thread::get_id(), ! onThread);

            if (onThread)
                consumingThreads.insert (*consumed.threads.begin());
        }

        EXPECT_LE (consumingThreads.size(), 1u) << "a thread for each render";
    }
}

// A consume that throws stops its render, through the next block asked for or the finish, and
// the next render starts clean.
TEST (ChunkedConsumer, ThrowsWhatConsumeThrewAndServesTheNextRenderWhole)
{
    for (const bool useThread : { true, false })
    {
        SCOPED_TRACE (useThread ? "with a thread" : "without a thread");
        ChunkedConsumer consumer (useThread);
        int chunksGiven = 0;

        const auto failOnTheSecondChunk = [&] (const juce::AudioBuffer<float>&) {
            if (++chunksGiven == 2)
                throw std::runtime_error ("the disk is full");
        };

        {
            auto render = consumer.start (2, failOnTheSecondChunk, longRender);

            EXPECT_THROW (
                {
                    play (render, 2, longRender, 512, 0.0f);
                    render.finish();
                },
                std::runtime_error);
        }

        EXPECT_EQ (chunksGiven, 2) << "consumed on after it threw";

        Consumed next;
        auto render = consumer.start (2, into (next), longRender);
        play (render, 2, longRender, 512, 7.0f);
        EXPECT_NO_THROW (render.finish());
        EXPECT_EQ (next.frames, numbered (longRender, 7.0f));
    }
}

// A render that goes without finishing, as one whose plug-in refused a block does, leaves nothing
// for its consume to be given afterwards, and nothing of it for the next render.
TEST (ChunkedConsumer, DropsWhatARenderThatWentUnfinishedLeft)
{
    for (const bool useThread : { true, false })
    {
        SCOPED_TRACE (useThread ? "with a thread" : "without a thread");
        ChunkedConsumer consumer (useThread);
        std::atomic<bool> renderGone { false };
        std::atomic<int> givenAfterwards { 0 };

        const auto slowly = [&] (const juce::AudioBuffer<float>&) {
            givenAfterwards += renderGone ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        };

        {
            auto render = consumer.start (2, slowly, longRender);
            play (render, 2, ChunkedConsumer::framesPerChunk * 3 + 100, 512, 0.0f);
        }

        renderGone = true;
        Consumed next;
        auto render = consumer.start (2, into (next), longRender);
        play (render, 2, longRender, 1000, 3.0f);
        render.finish();

        EXPECT_EQ (givenAfterwards, 0);
        EXPECT_EQ (next.frames, numbered (longRender, 3.0f));
    }
}
