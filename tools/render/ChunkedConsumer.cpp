#include "ChunkedConsumer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace quintarelo::render
{
namespace
{
#if defined(__SSE2__)
// Zeros the samples with stores that go around the caches, so that their lines leave this core's
// cache: the playing thread writing into them again then fetches them from memory, which costs it
// far less than taking each line out of another core's cache.
void zeroSamples (float* samples, int numSamples) noexcept
{
    int i = 0;

    for (; i < numSamples && reinterpret_cast<uintptr_t> (samples + i) % 16 != 0; ++i)
        samples[i] = 0.0f;

    for (; i + 4 <= numSamples; i += 4)
        _mm_stream_ps (samples + i, _mm_setzero_ps());

    for (; i < numSamples; ++i)
        samples[i] = 0.0f;
}

// The streamed stores land before the chunk is handed back.
void finishZeroing() noexcept { _mm_sfence(); }
#else
// Other processors zero the samples through their caches: aarch64 has no intrinsic for a store
// that goes around them, and plain stores in place of the streaming ones cost a render on x86-64
// nothing measurable (docs/benchmarks.md).
void zeroSamples (float* samples, int numSamples) noexcept { std::fill_n (samples, numSamples, 0.0f); }
void finishZeroing() noexcept {}
#endif
} // namespace

juce::AudioBuffer<float> ChunkedConsumer::filledFrames (Chunk& chunk)
{
    return juce::AudioBuffer<float> (chunk.audio.getArrayOfWritePointers(), chunk.audio.getNumChannels(), chunk.numFrames);
}

ChunkedConsumer::ChunkedConsumer (bool useAThread) : useThread (useAThread) {}

ChunkedConsumer::~ChunkedConsumer()
{
    {
        const std::scoped_lock hold (lock);
        stopping = true;
    }

    changed.notify_all();

    if (thread.joinable())
        thread.join();
}

ChunkedConsumer::Render ChunkedConsumer::start (int numChannels, Consume consumeToUse, juce::int64 expectedFrames)
{
    jassert (! rendering);
    const bool consumeOnThread = useThread && expectedFrames > framesInAllChunks;

    // Consumed as it fills, one chunk is all there is; the chunks are kept for the next render.
    const auto numChunksNeeded = (size_t) (consumeOnThread ? numChunks : 1);

    if (! chunks.empty() && chunks.front().audio.getNumChannels() != numChannels)
        chunks.clear();

    while (chunks.size() < numChunksNeeded)
        chunks.push_back ({ juce::AudioBuffer<float> (numChannels, framesPerChunk), 0 });

    {
        const std::scoped_lock hold (lock);
        consume = std::move (consumeToUse);
        full.clear();
        empty.clear();

        for (size_t i = 1; i < numChunksNeeded; ++i)
            empty.push_back (i);

        filling = 0;
        chunks[filling].numFrames = 0;
        failure = nullptr;
        onThread = consumeOnThread;
        rendering = true;
    }

    if (onThread && ! thread.joinable())
        thread = std::thread ([this] { run(); });

    // A thread that sleeps between renders looks for chunks again.
    changed.notify_all();
    return Render (*this);
}

juce::AudioBuffer<float> ChunkedConsumer::nextBlock (int numFrames)
{
    jassert (rendering && numFrames <= framesPerChunk);

    if (chunks[filling].numFrames + numFrames > framesPerChunk)
        handOver();

    auto& chunk = chunks[filling];
    const int start = chunk.numFrames;
    chunk.numFrames += numFrames;
    return juce::AudioBuffer<float> (chunk.audio.getArrayOfWritePointers(), chunk.audio.getNumChannels(), start, numFrames);
}

void ChunkedConsumer::finish()
{
    if (chunks[filling].numFrames > 0)
        handOver();

    std::unique_lock hold (lock);
    changed.wait (hold, [this] { return full.empty() && ! consuming; });
    rendering = false;
    consume = nullptr;

    if (failure != nullptr)
        std::rethrow_exception (std::exchange (failure, nullptr));
}

void ChunkedConsumer::abandon()
{
    std::unique_lock hold (lock);
    full.clear();
    changed.wait (hold, [this] { return ! consuming; });
    rendering = false;
    consume = nullptr;
    failure = nullptr;
}

// The chunk being filled goes to the thread, and the next empty one is filled from now on.
void ChunkedConsumer::handOver()
{
    if (! onThread)
    {
        auto& chunk = chunks[filling];
        consume (filledFrames (chunk));
        chunk.numFrames = 0;
        return;
    }

    std::unique_lock hold (lock);

    if (failure != nullptr)
        std::rethrow_exception (failure);

    // The thread finds it on its next look.
    full.push_back (filling);
    changed.wait (hold, [this] { return ! empty.empty() || failure != nullptr; });

    if (failure != nullptr)
        std::rethrow_exception (failure);

    filling = empty.front();
    empty.erase (empty.begin());
    chunks[filling].numFrames = 0;
}

void ChunkedConsumer::run()
{
    for (;;)
    {
        size_t index;

        {
            // Waking a sleeping thread costs the waker far more than a look at the list costs
            // this thread (docs/benchmarks.md), and the playing thread would pay for it every
            // chunk; so during a render on it this one looks for chunks every 100 µs instead.
            // Otherwise it sleeps until a render starts.
            std::unique_lock hold (lock);

            while (full.empty() && ! stopping)
            {
                if (rendering && onThread)
                    changed.wait_for (hold, std::chrono::microseconds (100));
                else
                    changed.wait (hold);
            }

            if (full.empty())
                return;

            index = full.front();
            full.erase (full.begin());
            consuming = true;
        }

        auto& chunk = chunks[index];

        try
        {
            if (failure == nullptr)
                consume (filledFrames (chunk));
        }
        catch (...)
        {
            const std::scoped_lock hold (lock);
            failure = std::current_exception();
        }

        for (int channel = 0; channel < chunk.audio.getNumChannels(); ++channel)
            zeroSamples (chunk.audio.getWritePointer (channel), chunk.numFrames);

        finishZeroing();

        {
            const std::scoped_lock hold (lock);
            empty.push_back (index);
            consuming = false;
        }

        changed.notify_all();
    }
}
} // namespace quintarelo::render
