/*
 * Holds back the silence in a render's tail until it is known whether sound follows. played scans
 * the blocks in order and hands on the frames that sound, after the zeros counted before them;
 * between blocks, silence is carried only as the count silentRun. A run long enough to end the
 * render is not handed on, so the length that end reports stops where the run began.
 */
#include "TailUntilSilent.h"

#include <cstring>

namespace quintarelo::render
{
namespace
{
// Whether every channel is +0.0 at the frame.
bool isSilent (const juce::AudioBuffer<float>& block, int frame)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        juce::uint32 bits;
        // The bits are compared because -0.0 equals 0.0 as a float, yet handOn would write it back
        // as +0.0.
        std::memcpy (&bits, block.getReadPointer (channel, frame), sizeof (bits));

        if (bits != 0)
            return false;
    }

    return true;
}
} // namespace

TailUntilSilent::TailUntilSilent (const RenderLength& lengthToPlay, int numChannels, int blockSizeToUse, const BlockStorage& storageToUse,
                                  const ConsumeBlock& consumeToUse)
    : length (lengthToPlay), blockSize (blockSizeToUse), storage (storageToUse), consume (consumeToUse)
{
    if (! length.isFixed())
        scratch.setSize (numChannels, blockSize);
}

juce::AudioBuffer<float> TailUntilSilent::blockFor (int numFrames)
{
    return { scratch.getArrayOfWritePointers(), scratch.getNumChannels(), numFrames };
}

void TailUntilSilent::played (const juce::AudioBuffer<float>& block, juce::int64 start)
{
    // Frames before the first tail block went to consume directly, so the count of frames handed
    // on starts from there.
    if (! kept)
        kept = start;

    // The frames before the least length are kept whatever they hold.
    const auto sounds = [&] (int frame) { return start + frame < length.leastFrames || ! isSilent (block, frame); };
    const int numFrames = block.getNumSamples();

    // With leastFrames at 1000, a silent block of 512 frames from 512 hands on 488 frames and
    // leaves silentRun at 24. If the next block first sounds at its frame 10, 34 zeros go out
    // before it.
    for (int frame = 0; frame < numFrames && ! hasFallenSilent();)
    {
        auto next = frame;

        while (next < numFrames && sounds (next))
            ++next;

        if (next > frame)
        {
            handOn (nullptr, 0, silentRun);
            silentRun = 0;
            handOn (&block, frame, next - frame);
            frame = next;
        }

        for (; frame < numFrames && ! sounds (frame) && ! hasFallenSilent(); ++frame)
            ++silentRun;
    }
}

// A fixed length has a silentFramesToEnd of 0, which a run of 0 already meets; testing kept stops
// that from ending a render before its tail begins.
bool TailUntilSilent::hasFallenSilent() const noexcept { return kept && silentRun >= length.silentFramesToEnd; }

RenderEnd TailUntilSilent::end (juce::int64 framesPlayed)
{
    if (! kept)
        return { framesPlayed, false };

    if (hasFallenSilent())
        return { *kept, true };

    // The cap came before the silence was long enough, so the zeros still held belong to the
    // render.
    handOn (nullptr, 0, silentRun);
    silentRun = 0;
    return { *kept, false };
}

void TailUntilSilent::handOn (const juce::AudioBuffer<float>* source, int first, juce::int64 numFrames)
{
    for (juce::int64 done = 0; done < numFrames;)
    {
        // A silent run can span several blocks, but storage is asked for at most blockSize frames:
        // 1200 zeros go out as 512, 512 and 176.
        const auto numFramesNow = (int) std::min<juce::int64> (blockSize, numFrames - done);
        auto block = storage (numFramesNow);

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            if (source != nullptr)
                block.copyFrom (channel, 0, *source, channel, first + (int) done, numFramesNow);
            else
                block.clear (channel, 0, numFramesNow);
        }

        consume (block);
        done += numFramesNow;
    }

    *kept += numFrames;
}
} // namespace quintarelo::render
