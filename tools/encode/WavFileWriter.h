#pragma once

#include "AudioFileWriter.h"
#include "OutputRecord.h"
#include "StereoPacking.h"
#include "WavHeader.h"

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// Writes a WAV file of float samples in one pass over each block. JUCE's writer would turn the
// samples over twice, into 32-bit integers and then into the file's format, and its 16- and 24-bit
// samples keep the highest bits of those integers, which puts many a sample one step below its
// nearest value; these are convertToIntegers'. Its only metadata is a record of the options, in
// the LIST/INFO chunk JUCE writes for metadata (ICMT and ISFT), without the empty sampler chunk
// JUCE adds beside it.
class WavFileWriter : public AudioFileWriter
{
public:
    // Writes the header of a file of numFrames frames, so that a stream that cannot go back, a
    // pipe, gets a whole file. The stream must outlive the writer.
    WavFileWriter (juce::OutputStream& stream, const WavFormat& format, juce::uint64 numFrames,
                   StereoPacking packing = chosenStereoPacking(), const OutputRecord& record = {});

    bool write (const juce::AudioBuffer<float>& block) override;

    // Ends the samples, and writes the header again when their length is not the one it gave,
    // which needs a stream that can go back to it. False when the stream fails; the writer takes
    // nothing more after it. A stream that buffers may learn of a failure
    // only later, and tells of it in its own way.
    bool finish() override;

private:
    bool writeHeader (juce::uint64 numFrames);

    juce::OutputStream& stream;
    const WavFormat format;
    const StereoPacking packing;
    const juce::MemoryBlock recordChunk;
    const juce::int64 headerPosition;
    const juce::uint64 framesInHeader;
    juce::uint64 framesWritten = 0;
    // Left as they come from the allocator, so that a short render touches only what it uses.
    juce::HeapBlock<int> integers; // channel after channel, for a slice of a block
    juce::HeapBlock<char> bytes;
};
} // namespace quintarelo::render
