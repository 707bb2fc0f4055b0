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
// Hands the blocks a render plays to consume on a thread of its own, so that what is done with
// them (encoding, writing, metering) runs beside the playing of the next ones. Blocks are copied
// into a few chunks of many frames; when every chunk waits to be consumed, add() waits too, so
// memory stays the same however long the render.
class BackgroundConsumer
{
public:
    using Consume = std::function<void (const juce::AudioBuffer<float>&)>;

    BackgroundConsumer (int numChannels, Consume consume);

    // Lets the thread finish what it has and drops anything not yet handed over.
    ~BackgroundConsumer();

    // Throws what consume threw, once it has.
    void add (const juce::AudioBuffer<float>& block);

    // Hands over what is left, waits until all of it is consumed, and throws what consume threw.
    void finish();

private:
    static constexpr int numChunks = 4, framesPerChunk = 16384;

    struct Chunk
    {
        juce::AudioBuffer<float> audio;
        int numFrames = 0;
    };

    void run();
    void handOver();

    const Consume consume;
    std::vector<Chunk> chunks;
    std::vector<size_t> full, empty; // chunk indices, each in hand order
    size_t filling = 0;
    bool stopping = false;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};
} // namespace quintarelo::render
