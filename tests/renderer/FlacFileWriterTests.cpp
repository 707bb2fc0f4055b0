// The renderer's FLAC streams, decoded by the reference decoder rather than the library that wrote
// them, hold exactly the samples of its WAV files for the same floats, written to a file or to a
// pipe; and a stream that fails is told of.

#include "FlacFileWriter.h"
#include "RendererRun.h"
#include "WavHeader.h"
#include "WriterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quintarelo::render;
using namespace quintarelo::test;

extern char** environ;

namespace
{
// Handed over in blocks longer than the writer converts at once, the last one shorter.
constexpr int blockSize = 6000;

struct Stream
{
    WavFormat format;
    int numFrames = 0;

    std::string name() const
    {
        return std::to_string (format.bits) + " bits, " + std::to_string (format.numChannels) + " channels, "
               + std::to_string (numFrames) + " frames at " + std::to_string ((int) format.sampleRate) + " Hz";
    }

    juce::AudioBuffer<float> samples() const
    {
        return awkwardSamples (format.numChannels, numFrames, format.bits * 1000 + format.numChannels * 100 + numFrames);
    }

    // What the WAV file of the same floats holds after its header: the samples flac decodes to
    // raw little-endian integers.
    juce::MemoryBlock wavSamples() const
    {
        const auto wav = wavWrittenByTheRenderer (samples(), format.bits, blockSize);
        const auto headerSize = wavHeader (format, (juce::uint64) numFrames).getSize();
        return { static_cast<const char*> (wav.getData()) + headerSize, (size_t) (numFrames * format.bytesPerFrame()) };
    }
};

// Writes the stream's samples through the renderer's writer, which is told promised frames are
// coming, or none when the length is to be given at the end; whether every write and the finish
// succeeded.
bool writeFlac (juce::OutputStream& stream, const Stream& what, std::optional<int> promised)
{
    FlacFileWriter writer (stream, what.format, promised);
    bool written = true;
    writeInBlocks (what.samples(), blockSize, [&] (const auto& block) { written = writer.write (block) && written; });
    return writer.finish() && written;
}

// flac, decoding each file into its samples as raw little-endian integers, X.raw beside X.flac.
std::vector<std::string> rawDecoding (const std::vector<std::string>& files)
{
    std::vector<std::string> command { "flac", "--decode", "--silent", "--force", "--force-raw-format", "--endian=little", "--sign=signed" };
    command.insert (command.end(), files.begin(), files.end());
    return command;
}

// Runs the command to its end; its output and then its errors, which fail the test unless it
// exited with 0.
std::string run (const std::vector<std::string>& command)
{
    const auto result = runCommand (command);
    const auto output = result.out + result.err;
    juce::StringArray words;

    for (const auto& word : command)
        words.add (word);

    EXPECT_EQ (result.exitStatus, 0) << words.joinIntoString (" ") << ":\n"
                                     << output;
    return output;
}

// What metaflac reads of the stream's STREAMINFO, in the order of the stream's fields.
std::string streamInfo (const std::string& file)
{
    return run ({ "metaflac", "--show-total-samples", "--show-sample-rate", "--show-channels", "--show-bps", file });
}

std::string expectedStreamInfo (const Stream& what)
{
    return std::to_string (what.numFrames) + "\n" + std::to_string ((int) what.format.sampleRate) + "\n"
           + std::to_string (what.format.numChannels) + "\n" + std::to_string (what.format.bits) + "\n";
}

// A pipe into a decoder: what comes out of the pipe is kept as it came, and decoded from there.
class PipeIntoDecoder : public juce::OutputStream
{
public:
    PipeIntoDecoder (const std::string& streamCopy, const std::string& rawSamples)
    {
        int ends[2];
        EXPECT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
        writeEnd = ends[1];

        auto decoding = rawDecoding ({ "--output-name=\"$2\"", "-" });
        std::string script = "tee \"$1\" |";

        for (const auto& argument : decoding)
            script += " " + argument;

        std::vector<std::string> command { "sh", "-c", script, "sh", streamCopy, rawSamples };
        std::vector<char*> argv;

        for (auto& argument : command)
            argv.push_back (argument.data());

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, ends[0], STDIN_FILENO);
        EXPECT_EQ (posix_spawnp (&decoder, "sh", &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy (&actions);
        ::close (ends[0]);
    }

    // Closes the pipe and waits for the decoder; whether it succeeded.
    bool closeAndWait()
    {
        ::close (writeEnd);
        int status = 0;
        return decoder > 0 && ::waitpid (decoder, &status, 0) == decoder && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto written = ::write (writeEnd, data, numBytes);
        position += std::max<ssize_t> (written, 0);
        return written == (ssize_t) numBytes;
    }

    // A pipe goes nowhere but on.
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }
    juce::int64 getPosition() override { return position; }
    void flush() override {}

private:
    int writeEnd = -1;
    pid_t decoder = -1;
    juce::int64 position = 0;
};

// A stream in memory whose writes fail once they would take it past a number of bytes, rewrites
// of what it holds included; counting, without one, what a writer writes in all.
class FailingStream : public juce::MemoryOutputStream
{
public:
    explicit FailingStream (size_t bytesAllowed) : allowed (bytesAllowed) {}

    bool write (const void* data, size_t numBytes) override
    {
        if (numBytes > allowed - written)
            return false;

        written += numBytes;
        return juce::MemoryOutputStream::write (data, numBytes);
    }

    size_t written = 0;

private:
    const size_t allowed;
};
} // namespace

// Each stream with its length given first, and again with it given at the end.
TEST (FlacFileWriter, DecodesToTheSamplesOfTheWavFile)
{
    std::vector<Stream> streams;

    for (const int bits : { 16, 24 })
    {
        for (const int numChannels : { 1, 2, 3, 4, 5, 6, 7, 8 })
            for (const int numFrames : { 0, 1, 3, 10007 })
                streams.push_back ({ { 44100.0, numChannels, bits }, numFrames });

        // The rates at the ends of the renderer's range, and those each way of naming one in a
        // frame's header reaches.
        for (const double rate : { 8000.0, 8001.0, 22050.0, 48000.0, 65535.0, 96000.0, 192000.0, 384000.0 })
            streams.push_back ({ { rate, 2, bits }, 2500 });
    }

    ScratchFolder folder;
    std::vector<std::string> files;
    juce::StringArray emptyStreams;

    for (const bool lengthFirst : { true, false })
    {
        for (size_t i = 0; i < streams.size(); ++i)
        {
            juce::MemoryBlock flac;
            juce::MemoryOutputStream stream (flac, false);
            EXPECT_TRUE (writeFlac (stream, streams[i], lengthFirst ? std::optional (streams[i].numFrames) : std::nullopt)) << streams[i].name();
            stream.flush();
            const auto file = writeFile (folder.get ("stream" + juce::String (files.size()) + ".flac"), flac);
            files.push_back (pathOf (file));

            if (streams[i].numFrames == 0)
                emptyStreams.add (file.getFileName());
        }
    }

    // With every checksum there and right, flac warns only that the streams of no frames give no
    // length: FLAC's length 0 means one not known.
    for (const auto& warning : juce::StringArray::fromLines (run (rawDecoding (files))))
        if (warning.isNotEmpty())
        {
            EXPECT_TRUE (warning.contains ("total number of samples") && emptyStreams.contains (warning.upToFirstOccurrenceOf (":", false, false)))
                << warning;
        }

    for (size_t i = 0; i < files.size(); ++i)
    {
        const auto& stream = streams[i % streams.size()];
        SCOPED_TRACE (stream.name() + (i < streams.size() ? ", the length given first" : ", the length given at the end"));
        EXPECT_EQ (streamInfo (files[i]), expectedStreamInfo (stream));
        EXPECT_TRUE (sameBytes (bytesOf (folder.get ("stream" + juce::String (i) + ".raw")), stream.wavSamples()));
    }
}

// Through a pipe, read as it comes by a decoder, with no way back to the header.
TEST (FlacFileWriter, DecodesFromAPipeWithTheLengthInItsHeader)
{
    const auto ignoredPipeSignal = std::signal (SIGPIPE, SIG_IGN); // a decoder that quits fails the write instead

    for (const auto& what : { Stream { { 44100.0, 2, 24 }, 10007 }, Stream { { 96000.0, 6, 16 }, 1 }, Stream { { 48000.0, 1, 24 }, 0 } })
    {
        SCOPED_TRACE (what.name());
        ScratchFolder folder;
        PipeIntoDecoder pipe (folder.path ("piped.flac"), folder.path ("piped.raw"));
        EXPECT_TRUE (writeFlac (pipe, what, what.numFrames));
        EXPECT_TRUE (pipe.closeAndWait());

        EXPECT_EQ (streamInfo (folder.path ("piped.flac")), expectedStreamInfo (what));
        EXPECT_TRUE (sameBytes (bytesOf (folder.get ("piped.raw")), what.wavSamples()));
    }

    std::signal (SIGPIPE, ignoredPipeSignal);
}

TEST (FlacFileWriter, FailsWhereTheStreamOrTheFramesFail)
{
    const Stream what { { 44100.0, 2, 24 }, 10007 };
    FailingStream counting (std::numeric_limits<size_t>::max());
    ASSERT_TRUE (writeFlac (counting, what, what.numFrames));
    const auto total = counting.written;

    const struct
    {
        const char* name;
        size_t bytesAllowed;
        std::optional<int> framesPromised;
    } cases[] = {
        { "the header cannot be written", 0, what.numFrames },
        { "the stream fails amid the frames", total / 2, what.numFrames },
        { "the length cannot be written back into the header", total - 1, what.numFrames },
        { "fewer frames than the header gives", total * 2, what.numFrames + 1 },
        { "more frames than the header gives", total * 2, what.numFrames - 1 },
        { "the stream fails amid the frames of a length given at the end", total / 2, std::nullopt },
    };

    for (const auto& [name, bytesAllowed, framesPromised] : cases)
    {
        FailingStream stream (bytesAllowed);
        EXPECT_FALSE (writeFlac (stream, what, framesPromised)) << name;
    }
}

// What canWrite says of a format is what the writer does with it.
TEST (FlacFileWriter, WritesTheFormatsItSaysItCan)
{
    const WavFormat formats[] = {
        { 44100.0, 1, 16 }, { 44100.0, 8, 24 }, { 8000.0, 2, 16 }, { 65535.0, 2, 24 }, { 384000.0, 2, 24 }, // written
        { 44100.0, 9, 16 },
        { 44100.0, 2, 32 },
        { 65537.0, 2, 24 },
        { 383999.0, 2, 16 }, // not
    };

    for (const auto& format : formats)
    {
        const Stream what { format, 3 };
        juce::MemoryOutputStream stream;
        EXPECT_EQ (writeFlac (stream, what, what.numFrames), FlacFileWriter::canWrite (format)) << what.name();
    }
}
