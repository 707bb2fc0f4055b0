/*
 * Turns one MIDI input into up to three outputs: the audio, a waveform picture and a table of note
 * onsets. It settles first which of them are to be written, then reads the schedule, readies an
 * instrument and opens the outputs. playSchedule plays into the consumer's chunks, and one consume
 * step writes, meters and draws each chunk. The outputs get their names last, once all of them are
 * complete. Failures on the way are exceptions, so an early one ends the render before any name is
 * given.
 */
#include "RenderFile.h"

#include "ChunkedConsumer.h"
#include "FlacFileWriter.h"
#include "GeneralMidiDrums.h"
#include "MidiSchedule.h"
#include "NoteOnsets.h"
#include "OpenOutput.h"
#include "PeakMeter.h"
#include "PlaySchedule.h"
#include "PngText.h"
#include "RenderBlocks.h"
#include "RenderFailure.h"
#include "RenderRecord.h"
#include "SpooledOutputFile.h"
#include "WavFileWriter.h"
#include "WaveformPicture.h"
#include "WholeInput.h"

#include <cstring>
#include <mutex>

namespace quintarelo::render
{
namespace
{
void writePicture (OutputFile& file, const WaveformPicture& picture, const OutputRecord& record)
{
    // JUCE's font and glyph caches are shared by every thread of a batch, unguarded.
    static std::mutex drawing;
    std::unique_lock lock (drawing);
    const auto image = picture.draw();
    // The image is this call's own, so other threads may draw while it is encoded.
    lock.unlock();

    // The PNG is made in memory because withTexts adds its entries to the encoded bytes.
    juce::MemoryOutputStream png;
    juce::StringPairArray texts;
    texts.set ("Software", record.software);
    texts.set ("Comment", record.options);

    const auto written = juce::PNGImageFormat().writeImageToStream (image, png);
    const auto recorded = withTexts (png.getMemoryBlock(), texts);

    if (! written || ! file.getStream().write (recorded.getData(), recorded.getSize()))
        throw RenderFailure (file.name() + ": the picture could not be written");
}

// One output of the target, as checked before anything is read or written.
struct PlannedOutput
{
    FileArgument name;
    OutputKind kind = OutputKind::file;
    bool wanted = false; // not when there is none, or --skip-existing keeps the one there

    PlannedOutput (const FileArgument& target, const RenderOptions& options) : name (target)
    {
        if (! name.isGiven())
            return;

        kind = name.isStandardStream() ? OutputKind::stream : checkOutputDestination (name, options.force || options.skipExisting);
        // The name is looked up only for an output of kind file: one of another kind is written
        // even with --skip-existing.
        wanted = ! (options.skipExisting && kind == OutputKind::file && nameIsTaken (name.path()));
    }

    std::unique_ptr<OutputFile> open (const RenderOptions& options, juce::int64 expectedBytes) const
    {
        // A null pointer stands for an output that is not to be written, and renderFile tests for
        // it before each use.
        return wanted ? openOutput (name, kind, options.force, expectedBytes) : nullptr;
    }
};

// A table of onsets has no record of the options it was made with, but the file's onsets cost
// little to list again: --skip-existing keeps one only where it holds exactly what this run lists.
void refuseOnsetsMadeOtherwise (const FileArgument& kept, const std::string& table)
{
    const auto there = readWholeInput (kept, "a table of onsets", (juce::int64) table.size() + 1);

    // Sizes are compared first, so memcmp reads no further than both hold.
    if (there.getSize() != table.size() || std::memcmp (there.getData(), table.data(), table.size()) != 0)
        throw RenderFailure (kept.name() + ": holds other onsets than this run's, of another file or other options: --skip-existing keeps only "
                                           "outputs made with this run's options",
                             usageExitStatus);
}

// Makes every output whole on the disk, then gives each its name: a failure on the way leaves
// none of them, or says which it kept.
void putInPlace (const std::vector<OutputFile*>& outputs)
{
    // This loop ends before the first name is given, so an output that cannot be finished stops
    // all of them.
    for (auto* output : outputs)
        output->finishWriting();

    juce::StringArray kept;

    for (auto* output : outputs)
    {
        try
        {
            output->putInPlace();
            kept.add (output->name());
        }
        catch (const RenderFailure& failure)
        {
            // If the first output fails, its failure goes on unchanged. If the audio has its name
            // and the picture then fails, the message gains "; kept" and the audio's name, and the
            // exit status stays that of the failure.
            if (kept.isEmpty())
                throw;

            throw RenderFailure (juce::String (failure.what()) + "; kept " + kept.joinIntoString (" and "), failure.exitStatus);
        }
    }
}
} // namespace

RenderSummary renderFile (InstrumentSource& instruments,
                          std::unique_ptr<vst3host::Vst3Instrument>& instrument,
                          const RenderTarget& target,
                          const RenderOptions& options,
                          ChunkedConsumer& consumer,
                          const std::function<void (double fraction)>& progress)
{
    // Destinations are checked before the input is read, so one that is refused costs no
    // rendering.
    const PlannedOutput audio (target.output, options), pictured (target.picture, options), listed (target.onsets, options);
    // A lambda, because the input is read on two paths, and not at all when everything is kept and
    // no onsets were asked for.
    const auto readSchedule = [&] { return MidiSchedule (readMidiInput (target.input), target.input.name(), options.sampleRate); };

    if (! audio.wanted && ! pictured.wanted && ! listed.wanted)
    {
        if (target.onsets.isGiven())
            refuseOnsetsMadeOtherwise (target.onsets, onsetsTable (noteOnsets (readSchedule(), options.noteMap), options.sampleRate));

        RenderSummary kept;
        kept.output = target.output.name();
        kept.skipped = true;
        return kept;
    }

    const auto sampleRate = (double) options.sampleRate;
    const auto schedule = readSchedule();
    // The table is made even when the one on the disk is to be kept, as it is what that one is
    // compared with.
    const auto onsets = target.onsets.isGiven() ? onsetsTable (noteOnsets (schedule, options.noteMap), options.sampleRate) : std::string();

    if (target.onsets.isGiven() && ! listed.wanted)
        refuseOnsetsMadeOtherwise (target.onsets, onsets);

    // The caller's instance is used again when it can restart. Otherwise create returns the new
    // one before the assignment destroys the old, so a plug-in is not left without an instance in
    // between.
    if (instrument == nullptr || ! instrument->restart())
        instrument = instruments.create();

    // For a length that is not fixed, leastFrames is only a lower bound. It sets the room set
    // aside for a WAV file, the length its header starts with, the consumer's choice of thread and
    // the progress.
    const auto length = lengthToRender (schedule, options.tailSeconds, options.sampleRate);
    const int numChannels = instrument->getNumOutputChannels();
    const auto record = recordOf (options, instruments.instrumentIdentity());

    const WavFormat format { sampleRate, numChannels, options.bits };
    const auto flac = options.format == SampleFileFormat::flac;

    // This comes before any output is opened, so a refusal leaves no file begun.
    if (flac && ! FlacFileWriter::canWrite (format))
        throw RenderFailure (target.output.name() + ": FLAC holds at most 8 channels, and the plug-in has " + juce::String (numChannels));

    // A FLAC file's length is not known until it is written: no room is set aside for it.
    auto audioFile = audio.open (options, flac ? 0 : length.leastFrames * format.bytesPerFrame());
    const auto pictureFile = pictured.open (options, 0);
    const auto onsetsFile = listed.open (options, (juce::int64) onsets.size());

    // The onsets depend on the schedule alone and are written before playing starts, but their
    // file gets its name with the others at the end.
    if (onsetsFile != nullptr && ! onsetsFile->getStream().write (onsets.data(), onsets.size()))
        throw RenderFailure (onsetsFile->name() + ": writing failed (is the disk full?)");

    // A stream gets its header first, which gives the length: one known only at the end of the
    // render is written into a file that can be gone back in first.
    if (audioFile != nullptr && audio.kind == OutputKind::stream && ! length.isFixed())
        audioFile = std::make_unique<SpooledOutputFile> (std::move (audioFile));

    // The writer refers to audioFile's stream, so it is declared after audioFile and destroyed
    // before it.
    std::unique_ptr<AudioFileWriter> writer;

    // Given the least length first, a WAV file's header is written again at the end.
    if (audioFile != nullptr && flac)
        writer = std::make_unique<FlacFileWriter> (audioFile->getStream(), format, length.isFixed() ? std::optional (length.leastFrames) : std::nullopt,
                                                   record);
    else if (audioFile != nullptr)
        writer = std::make_unique<WavFileWriter> (audioFile->getStream(), format, (juce::uint64) length.leastFrames, chosenStereoPacking(), record);

    const auto writingFailed = [&audioFile] { return RenderFailure (audioFile->name() + ": writing failed (is the disk full?)"); };

    std::optional<WaveformPicture> picture;

    if (pictureFile != nullptr)
        picture.emplace (numChannels, sampleRate);

    PeakMeter meter (numChannels);
    juce::int64 framesDone = 0;
    const auto startTicks = juce::Time::getHighResolutionTicks();

    // This may run on the consumer's thread, so writer, meter and picture are left alone here
    // until chunks.finish() returns. What it throws there is kept and thrown again on the playing
    // thread, by a later nextBlock or by finish.
    const auto consume = [&] (const juce::AudioBuffer<float>& block) {
        if (writer != nullptr && ! writer->write (block))
            throw writingFailed();

        meter.add (block);

        if (picture)
            picture->add (block);
    };

    // chunks is declared after everything consume refers to. When an exception leaves this
    // function it is destroyed first, and its destructor waits for the consumer's thread to let go
    // of them. Up to 131,072 expected frames, four chunks of 32,768, are consumed on this thread.
    auto chunks = consumer.start (numChannels, consume, length.leastFrames);
    DroppedNotes dropped;
    const auto storage = [&chunks] (int numFrames) { return chunks.nextBlock (numFrames); };

    // Past the least length, the render is as good as done.
    const auto played = [&] (const juce::AudioBuffer<float>& block) {
        framesDone += block.getNumSamples();
        // With a least length of 480,000 frames, 120,000 done report 0.25. A least length of 0
        // reports 1.0 at once and is not divided by.
        progress (framesDone < length.leastFrames ? (double) framesDone / (double) length.leastFrames : 1.0);
    };

    const auto rendered = playSchedule (*instrument, schedule, options, storage, played, dropped);

    // Consumes the last, partly filled chunk and waits for those before it; the peaks and the
    // picture are complete only after this.
    chunks.finish();
    // The time covers playing and consuming, but not finishing the writer or drawing the picture.
    const auto renderSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);

    // The writer is finished before putInPlace, as it may still write to the file's stream.
    if (writer != nullptr && ! writer->finish())
        throw writingFailed();

    if (picture)
        writePicture (*pictureFile, *picture, record);

    std::vector<OutputFile*> outputs;

    // Outputs get their names in this order, which is also the order in which a failure lists
    // those kept.
    for (auto* file : { audioFile.get(), pictureFile.get(), onsetsFile.get() })
        if (file != nullptr)
            outputs.push_back (file);

    putInPlace (outputs);

    RenderSummary summary;
    summary.output = target.output.name();
    summary.picture = target.picture.isGiven() ? target.picture.name() : juce::String();
    summary.outputKept = ! audio.wanted;
    summary.pictureKept = target.picture.isGiven() && ! pictured.wanted;
    summary.onsets = target.onsets.isGiven() ? target.onsets.name() : juce::String();
    summary.onsetsKept = target.onsets.isGiven() && ! listed.wanted;
    summary.numFrames = rendered.numFrames;
    summary.tailSeconds = options.tailSeconds;
    // Only a render that plays on until silence can end still sounding; one of fixed length is not
    // reported so.
    summary.stillSounding = ! length.isFixed() && ! rendered.fellSilent;
    summary.sampleRate = sampleRate;
    summary.bits = options.bits;
    summary.flac = flac;
    summary.peaks = meter.getPeaks();
    summary.clippedSamples = options.bits == 32 ? 0 : meter.getSamplesBeyondFullScale();
    summary.gainDecibels = options.gainDecibels;
    summary.droppedNotes = dropped.total();
    summary.renderSeconds = renderSeconds;

    for (const auto& warning : schedule.getWarnings())
        summary.warnings.add (target.input.name() + ": " + warning);

    // clippingWarning reads the summary, so it is called after the fields above are filled in.
    if (const auto warning = clippingWarning (summary); warning.isNotEmpty())
        summary.warnings.add (warning);

    return summary;
}
} // namespace quintarelo::render
