#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

#include <array>

namespace quintarelo::render
{
// Where libsndfile writes a FLAC stream: its virtual I/O onto a stream of the renderer's. It
// holds the stream's first bytes, the marker and the STREAMINFO block, until they are whole, and
// gives them the stream's length, known in advance. libFLAC writes the length there only at the
// end, seeking back to the block. A stream that cannot seek back (a pipe) would keep no length,
// and libsndfile, which ignores a failed seek, would append the rewritten fields to the stream
// and break it. On such a stream that rewrite is dropped instead: the block then gives no
// checksum of the samples and no frame sizes, which FLAC allows.
class FlacStreamOutput
{
public:
    // The stream must outlive this, and refuse setPosition if it cannot seek.
    FlacStreamOutput (juce::OutputStream& stream, juce::uint64 numFrames);

    // libsndfile's writer onto the stream, or nullptr when it refuses the format.
    SNDFILE* open (SF_INFO& format);

    // Whether libsndfile has written the marker and STREAMINFO.
    bool hasWrittenHeader() const noexcept { return end >= (sf_count_t) header.size(); }

    // Whether the stream failed, or libsndfile wrote what a FLAC stream cannot hold.
    bool hasFailed() const noexcept { return failed; }

private:
    sf_count_t write (const void* data, sf_count_t numBytes);
    sf_count_t seek (sf_count_t offset, int whence);
    bool writeHeader();
    sf_count_t fail();

    juce::OutputStream& stream;
    const juce::int64 start;
    const juce::uint64 numFrames;
    sf_count_t position = 0, end = 0; // where libsndfile writes next, and how far it has written
    std::array<juce::uint8, 42> header {};
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE (FlacStreamOutput)
};
} // namespace quintarelo::render
