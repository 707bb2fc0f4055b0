#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quintarelo::render
{
// Hands the blocks a render plays to consume in chunks of many frames, into which they are played
// straight. On a thread of its own, what is done with them (encoding, writing, metering) runs
// beside the playing of the next ones; when every chunk waits to be consumed, the next block
// waits too, so memory stays the same however long the render. Without one, each chunk is
// consumed by the playing thread as it fills, which costs less where every core already plays a
// file of its own: no thread to wake and no chunk moving between cores.
//
// One consumer serves render after render, as a batch's job plays its files: its chunks and its
// thread are made once, not for each file.
class ChunkedConsumer
{
public:
    using Consume = std::function<void (const juce::AudioBuffer<float>&)>;

    // A render long enough gets a thread of its own when useThread is true.
    explicit ChunkedConsumer (bool useThread);

    // Lets the thread finish what it has.
    ~ChunkedConsumer();

    class Render;

    // A render of numChannels channels and about expectedFrames frames, whose chunks go to
    // consume, until the render finishes or goes; one at a time.
    Render start (int numChannels, Consume consume, juce::int64 expectedFrames);

    // Longer than the longest block, and long enough that handing chunks over costs little beside
    // what they hold.
    static constexpr int framesPerChunk = 32768;

    // How many chunks a thread of its own has, and the frames they hold in all: a render that
    // fits in them never waits for a thread, and would pay for waking one.
    static constexpr int numChunks = 4;
    static constexpr juce::int64 framesInAllChunks = numChunks * framesPerChunk;

private:
    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        int numFrames = 0;
    };

    // What of a chunk has been played into, as consume is given it.
    static juce::AudioBuffer<float> filledFrames (Chunk& chunk);

    juce::AudioBuffer<float> nextBlock (int numFrames);
    void finish();
    void abandon();
    void run();
    void handOver();

    const bool useThread;
    Consume consume; // the render's, set only while the thread has nothing of it
    std::vector<Chunk> chunks;
    std::vector<size_t> full, empty; // chunk indices, each in hand order
    size_t filling = 0;
    bool onThread = false;  // for the render in progress
    bool rendering = false; // while a render is in progress
    bool consuming = false; // while the thread consumes a chunk
    bool stopping = false;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};

// One render's use of the consumer. Going without finish(), as when the render fails, it drops
// whatever was not consumed yet, once the thread is done with what it was consuming: consume may
// refer to what the render made, which goes with it.
class ChunkedConsumer::Render
{
public:
    ~Render() { consumer.abandon(); }

    // Where the next block of numFrames frames (at most framesPerChunk) is to be played: the
    // frames after those of the chunk being filled, which is handed over first when it has no
    // room for them. The chunk goes to be consumed with them no earlier than the next call.
    // Throws what consume threw, once it has.
    juce::AudioBuffer<float> nextBlock (int numFrames) { return consumer.nextBlock (numFrames); }

    // Hands over what is left, waits until all of it is consumed, and throws what consume threw.
    void finish() { consumer.finish(); }

private:
    friend class ChunkedConsumer;
    explicit Render (ChunkedConsumer& owner) : consumer (owner) {}

    ChunkedConsumer& consumer;

    JUCE_DECLARE_NON_COPYABLE (Render)
};
} // namespace quintarelo::render
