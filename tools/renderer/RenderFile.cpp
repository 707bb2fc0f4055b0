/*
 * Plays one MIDI file through an instrument into a WAV file and, when asked, a PNG of its
 * waveform. The plug-in fills blocks lent by the chunked consumer, which hands the audio to one
 * callback that writes it, measures its peaks and feeds the picture. Both files are committed at
 * the very end, so an exception before that leaves with neither committed. The instrument stays in
 * the caller's pointer for the next file.
 */
#include "RenderFile.h"

#include "AtomicOutputFile.h"
#include "ChunkedConsumer.h"
#include "MidiSchedule.h"
#include "PeakMeter.h"
#include "Render.h"
#include "WavFileWriter.h"
#include "WaveformPicture.h"

#include <mutex>

namespace quintarelo::render
{
namespace
{
void writePicture (AtomicOutputFile& file, const WaveformPicture& picture)
{
    // The framework's font and glyph caches are shared by every thread of a batch, unguarded.
    static std::mutex drawing;
    // Held for the drawing alone: encoding the PNG works on this thread's own image, and other
    // threads need not wait for it.
    std::unique_lock lock (drawing);
    const auto image = picture.draw();
    lock.unlock();

    if (! juce::PNGImageFormat().writeImageToStream (image, file.getStream()))
        throw RenderFailure (file.getTarget().getFullPathName() + ": the picture could not be written");
}
} // namespace

RenderSummary renderFile (InstrumentSource& instruments,
                          std::unique_ptr<Vst3Instrument>& instrument,
                          const RenderTarget& target,
                          const RenderOptions& options,
                          Writing writing,
                          const std::function<void (double fraction)>& progress)
{
    checkOutputDestination (target.output, options.force);

    if (target.picture != juce::File())
        checkOutputDestination (target.picture, options.force);

    const auto sampleRate = (double) options.sampleRate;
    const MidiSchedule schedule (target.input, sampleRate);

    // create() returns before the assignment ends an instance that would not restart, so for a
    // moment both exist.
    if (instrument == nullptr || ! instrument->restart())
        instrument = instruments.create();

    const auto totalFrames = schedule.framesToRender (options.tailSeconds);
    const int numChannels = instrument->getNumOutputChannels();

    const WavFormat format { sampleRate, numChannels, options.bits };
    // The size passed is that of the samples: 441000 stereo frames at 24 bits make 2646000 bytes.
    AtomicOutputFile wavFile (target.output, options.force, totalFrames * format.bytesPerFrame());
    WavFileWriter wav (wavFile.getStream(), format);
    const auto writingFailed = [&target] { return RenderFailure (target.output.getFullPathName() + ": writing failed (is the disk full?)"); };

    std::optional<WaveformPicture> picture;

    if (target.picture != juce::File())
        picture.emplace (numChannels, totalFrames, sampleRate);

    PeakMeter meter (numChannels);
    juce::int64 framesDone = 0;
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const auto play = [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) { instrument->play (block, midi); };

    // May run on the writing thread, so wav, meter and picture belong to it until output.finish()
    // has returned.
    const auto consume = [&] (const juce::AudioBuffer<float>& audio) {
        if (! wav.write (audio))
            throw writingFailed();

        meter.add (audio);

        if (picture)
            picture->add (audio);
    };

    // A render that fits in the chunks never waits for a writing thread, and would pay for
    // starting and stopping one.
    const bool writeOnThread = writing == Writing::besidePlaying && totalFrames > ChunkedConsumer::framesInAllChunks;
    // Declared after what consume refers to, so that it is destroyed first when an exception
    // unwinds.
    ChunkedConsumer output (numChannels, consume, writeOnThread);

    auto events = schedule.read();
    const auto nextEvent = [&events] (ScheduledEvent& event) { return events.next (event); };

    // clang-format off
    const auto storage = [&output] (int numFrames) { return output.nextBlock (numFrames); };

    renderBlocks (play, storage, nextEvent, options.blockSize, totalFrames, [&] (const juce::AudioBuffer<float>& block)
    {
        // Counts frames played, which may be ahead of those written.
        framesDone += block.getNumSamples();
        progress ((double) framesDone / (double) totalFrames);
    });
    // clang-format on

    output.finish();
    const auto renderSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);

    if (! wav.finish())
        throw writingFailed();

    std::optional<AtomicOutputFile> pictureFile;

    // Drawn before either commit, so a picture that fails keeps the WAV file from being committed
    // too.
    if (picture)
    {
        pictureFile.emplace (target.picture, options.force);
        writePicture (*pictureFile, *picture);
    }

    wavFile.commit();

    if (pictureFile)
        pictureFile->commit();

    return { target.output, totalFrames, sampleRate, options.bits, meter.getPeaks(), renderSeconds };
}
} // namespace quintarelo::render
