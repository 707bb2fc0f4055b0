// quintarelo-render: plays a Standard MIDI File through a VST 3 instrument into a WAV file.

#include "AtomicOutputFile.h"
#include "MidiSchedule.h"
#include "PeakMeter.h"
#include "PluginLoader.h"
#include "ProgressReport.h"
#include "Render.h"
#include "RenderOptions.h"
#include "WaveformPicture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

using namespace quintarelo::render;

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

    stream.release();   // the writer owns it now
    return writer;
}

void writePicture (AtomicOutputFile& file, const WaveformPicture& picture)
{
    auto stream = file.createOutputStream();

    if (! juce::PNGImageFormat().writeImageToStream (picture.draw(), *stream) || ! stream->getStatus().wasOk())
        throw RenderFailure (file.getTarget().getFullPathName() + ": the picture could not be written");
}

RenderSummary run (const RenderOptions& options)
{
    checkOutputDestination (options.output, options.force);

    if (options.picture != juce::File())
        checkOutputDestination (options.picture, options.force);

    const auto sampleRate = (double) options.sampleRate;
    const auto schedule = loadMidiSchedule (options.input, sampleRate);
    auto instrument = loadInstrument (options.plugin, sampleRate, options.blockSize);

    // Every event is played, even one on the very last frame of a render without a tail.
    const auto totalFrames = std::max (schedule.lastEventFrame + (juce::int64) std::llround (options.tailSeconds * sampleRate),
                                       schedule.events.empty() ? 0 : schedule.events.back().frame + 1);
    const int numChannels = instrument->getMainBusNumOutputChannels();

    AtomicOutputFile wavFile (options.output);
    auto writer = createWavWriter (wavFile, sampleRate, numChannels, options.bits);

    std::optional<AtomicOutputFile> pictureFile;
    std::optional<WaveformPicture> picture;

    if (options.picture != juce::File())
    {
        pictureFile.emplace (options.picture);
        picture.emplace (numChannels, totalFrames, sampleRate);
    }

    PeakMeter meter (numChannels);
    juce::int64 framesDone = 0;
    const auto startTicks = juce::Time::getHighResolutionTicks();

    {
        ProgressBar progress (totalFrames);

        renderBlocks (*instrument, schedule, options.blockSize, totalFrames, [&] (const juce::AudioBuffer<float>& block)
        {
            if (! writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
                throw RenderFailure (options.output.getFullPathName() + ": writing failed (is the disk full?)");

            meter.add (block);

            if (picture)
                picture->add (block);

            framesDone += block.getNumSamples();
            progress.update (framesDone);
        });
    }

    const auto renderSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);

    instrument->releaseResources();
    writer.reset();   // completes the WAV header

    if (picture)
        writePicture (*pictureFile, *picture);

    wavFile.commit();

    if (pictureFile)
        pictureFile->commit();

    return { options.output, totalFrames, sampleRate, options.bits, meter.getPeaks(), renderSeconds };
}
} // namespace

int main (int argc, char* argv[])
{
    // JUCE's VST 3 hosting creates plug-ins on the message thread; the render runs on it too.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        juce::StringArray arguments;

        for (int i = 1; i < argc; ++i)
            arguments.add (juce::CharPointer_UTF8 (argv[i]));

        const auto options = parseOptions (arguments);

        if (options.helpWanted)
        {
            std::cout << usage();
            return 0;
        }

        std::cout << describe (run (options)) << std::endl;
        return 0;
    }
    catch (const RenderFailure& failure)
    {
        std::cerr << "quintarelo-render: " << failure.what() << std::endl;
        return failure.exitStatus;
    }
    catch (const std::exception& e)
    {
        std::cerr << "quintarelo-render: " << e.what() << std::endl;
        return 1;
    }
}
