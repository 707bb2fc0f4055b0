#include "RenderFile.h"

#include "AtomicOutputFile.h"
#include "BackgroundConsumer.h"
#include "MidiSchedule.h"
#include "PeakMeter.h"
#include "Render.h"
#include "WavBlockWriter.h"
#include "WaveformPicture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <mutex>

namespace quintarelo::render
{
namespace
{
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (AtomicOutputFile& file, double sampleRate, int numChannels, int bits)
{
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, 0));

    if (writer == nullptr)
        throw RenderFailure (file.getTarget().getFullPathName() + ": JUCE's WAV writer refused " + juce::String (numChannels)
                             + " channels of " + juce::String (bits) + " bits at " + juce::String (sampleRate) + " Hz");

    stream.release(); // the writer owns it now
    return writer;
}

void writePicture (AtomicOutputFile& file, const WaveformPicture& picture)
{
    auto stream = file.createOutputStream();

    // The framework's font and glyph caches are shared by every thread of a batch, unguarded.
    static std::mutex drawing;
    std::unique_lock lock (drawing);
    const auto image = picture.draw();
    lock.unlock();

    if (! juce::PNGImageFormat().writeImageToStream (image, *stream) || ! stream->getStatus().wasOk())
        throw RenderFailure (file.getTarget().getFullPathName() + ": the picture could not be written");
}
} // namespace

RenderSummary renderFile (InstrumentSource& instruments,
                          std::unique_ptr<Vst3Instrument>& instrument,
                          const RenderTarget& target,
                          const RenderOptions& options,
                          const std::function<void (double fraction)>& progress)
{
    checkOutputDestination (target.output, options.force);

    if (target.picture != juce::File())
        checkOutputDestination (target.picture, options.force);

    const auto sampleRate = (double) options.sampleRate;
    const MidiSchedule schedule (target.input, sampleRate);
    instrument = instruments.create();

    const auto totalFrames = schedule.framesToRender (options.tailSeconds);
    const int numChannels = instrument->getNumOutputChannels();

    AtomicOutputFile wavFile (target.output);
    auto writer = createWavWriter (wavFile, sampleRate, numChannels, options.bits);

    std::optional<AtomicOutputFile> pictureFile;
    std::optional<WaveformPicture> picture;

    if (target.picture != juce::File())
    {
        pictureFile.emplace (target.picture);
        picture.emplace (numChannels, totalFrames, sampleRate);
    }

    PeakMeter meter (numChannels);
    juce::int64 framesDone = 0;
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const auto play = [&] (juce::AudioBuffer<float>& block, juce::MidiBuffer& midi) { instrument->play (block, midi); };

    // Encoding and writing take about as long as playing, so they run beside it.
    WavBlockWriter wavBlocks (*writer);
    BackgroundConsumer output (numChannels, [&] (const juce::AudioBuffer<float>& audio) {
        if (! wavBlocks.write (audio))
            throw RenderFailure (target.output.getFullPathName() + ": writing failed (is the disk full?)");

        meter.add (audio);

        if (picture)
            picture->add (audio);
    });

    auto events = schedule.read();
    const auto nextEvent = [&events] (ScheduledEvent& event) { return events.next (event); };

    // clang-format off
    renderBlocks (play, numChannels, nextEvent, options.blockSize, totalFrames, [&] (const juce::AudioBuffer<float>& block)
    {
        output.add (block);
        framesDone += block.getNumSamples();
        progress ((double) framesDone / (double) totalFrames);
    });
    // clang-format on

    output.finish();
    const auto renderSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);

    writer.reset(); // completes the WAV header

    if (picture)
        writePicture (*pictureFile, *picture);

    wavFile.commit();

    if (pictureFile)
        pictureFile->commit();

    return { target.output, totalFrames, sampleRate, options.bits, meter.getPeaks(), renderSeconds };
}
} // namespace quintarelo::render
