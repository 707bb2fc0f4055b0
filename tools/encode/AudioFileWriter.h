#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quintarelo::render
{
// Writes a render's frames into a file of one format, block after block, so that a render can
// hold a writer of any of them.
class AudioFileWriter
{
public:
    virtual ~AudioFileWriter() = default;

    // Appends the block's frames, one channel of the block for each of the file's. False when
    // the stream fails.
    virtual bool write (const juce::AudioBuffer<float>& block) = 0;

    // Ends the file. False when the stream fails; the writer takes nothing more after it.
    virtual bool finish() = 0;
};
} // namespace quintarelo::render
