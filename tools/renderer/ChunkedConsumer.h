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
class ChunkedConsumer
{
public:
    using Consume = std::function<void (const juce::AudioBuffer<float>&)>;

    ChunkedConsumer (int numChannels, Consume consume, bool onThreadOfItsOwn);

    // Lets the thread finish what it has and drops anything not yet handed over.
    ~ChunkedConsumer();

    // Where the next block of numFrames frames (at most framesPerChunk) is to be played: the
    // frames after those of the chunk being filled, which is handed over first when it has no
    // room for them. The chunk goes to be consumed with them no earlier than the next call.
    // Throws what consume threw, once it has.
    juce::AudioBuffer<float> nextBlock (int numFrames);

    // Hands over what is left, waits until all of it is consumed, and throws what consume threw.
    void finish();

    // Longer than the longest block, and long enough that handing chunks over costs little beside
    // what they hold.
    static constexpr int framesPerChunk = 32768;

    // How many chunks a thread of its own has, and the frames they hold in all.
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

    void run();
    void handOver();

    const Consume consume;
    std::vector<Chunk> chunks;
    std::vector<size_t> full, empty; // chunk indices, each in hand order
    size_t filling = 0;
    const bool onThreadOfItsOwn;
    bool stopping = false;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};
} // namespace quintarelo::render
