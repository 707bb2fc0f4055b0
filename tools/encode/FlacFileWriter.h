#pragma once

#include "AudioFileWriter.h"
#include "FlacStreamOutput.h"
#include "OutputRecord.h"
#include "WavHeader.h"

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <memory>
#include <optional>

namespace quintarelo::render
{
// Writes a FLAC stream whose samples are those the WAV writer writes for the same floats.
//
// It writes through libsndfile rather than libFLAC itself. The package built on Debian 12 must
// run on Debian 13, which has libFLAC.so.14 and not Debian 12's libFLAC.so.12, while
// libsndfile.so.1 is in both and brings its own libFLAC.
class FlacFileWriter : public AudioFileWriter
{
public:
    // Writes the stream's header, which gives numFrames as its length: all the frames that
    // write is to be given; without numFrames, the header is given the length at the finish,
    // which needs a stream that can seek back. The stream must outlive the writer. A stream that
    // cannot seek back must refuse setPosition; the header then gives no checksum of the samples,
    // which is known only at the end. A format that canWrite refuses writes nothing, and write and
    // finish return false. The record goes into Vorbis comments (software and comment), to which
    // libsndfile adds its own name and version after the software's.
    FlacFileWriter (juce::OutputStream& stream, const WavFormat& format, std::optional<juce::int64> numFrames, const OutputRecord& record = {});

    bool write (const juce::AudioBuffer<float>& block) override;

    // Also false when the frames written were not the numFrames the header gave.
    bool finish() override;

    // Whether FLAC, as libsndfile writes it, holds samples of this format: 16 or 24 bits, one to
    // eight channels, and a rate its frames can name (any below 65536 Hz, multiples of 10 Hz
    // above).
    static bool canWrite (const WavFormat& format) noexcept;

private:
    struct Closer
    {
        void operator() (SNDFILE* file) const noexcept { sf_close (file); }
    };

    const int numChannels, bits;
    const std::optional<juce::int64> numFrames;
    juce::int64 framesWritten = 0;
    FlacStreamOutput output;
    std::unique_ptr<SNDFILE, Closer> file; // closed before the output it writes to goes
    juce::HeapBlock<const float*> channels;
    juce::HeapBlock<float> interleaved;
    juce::HeapBlock<int> integers;
};
} // namespace quintarelo::render
