/*
 * Decodes the embedded kit and mixes it one frame at a time, as the reference that other playing
 * is compared with. Note-ons become voices in a list that outlives the call to process, so a sound
 * carries on over block ends and blocks must be handed over in order. The functions after the
 * class cut a list of notes into such blocks, or work out from the same kit and the same choice of
 * slot how long the sound lasts, without mixing anything.
 */
#include "DrumEngineModel.h"

#include "BinaryData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>

namespace quintarelo::test
{
// The index here is the slot, and a note picks its slot by its number modulo 12: note 36 plays
// slot 0, bass_wav, and note 38 slot 2, floortom_wav. Moving a name changes which notes play it.
const char* const slotResourceNames[12] = { "bass_wav", "crash_wav", "floortom_wav", "hihat_wav",
                                            "hihatfoot_wav", "hihatopen_wav", "ride_wav", "sharedrum_wav",
                                            "sharestick_wav", "tom1_wav", "tom2_wav", "clap_wav" };

std::vector<juce::AudioBuffer<float>> decodeKit()
{
    juce::WavAudioFormat wav;
    std::vector<juce::AudioBuffer<float>> kit;

    for (auto* name : slotResourceNames)
    {
        int size = 0;
        auto* data = BinaryData::getNamedResource (name, size);
        // The stream reads the resource in place (false: no copy). The reader takes over the
        // stream, and the last argument has it deleted when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
        jassert (reader != nullptr);

        auto& sample = kit.emplace_back ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&sample, 0, sample.getNumSamples(), 0, true, true);
    }

    return kit;
}

DrumEngineModel::DrumEngineModel (std::vector<juce::AudioBuffer<float>> kit) : samples (std::move (kit)) {}

void DrumEngineModel::process (juce::AudioBuffer<float>& output, const juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // The events' sample positions are not read: a note at offset 500 of a block sounds from the
    // block's first frame.
    for (const auto event : midi)
    {
        const auto* bytes = event.data;

        // The mask drops the channel, so a note-on counts on all sixteen. Velocity 0 is MIDI's
        // other way to write a note-off and starts nothing.
        if (event.numBytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0)
        {
            const int slot = bytes[1] % 12;
            // The gain is the square of the level: velocity 64 gives about 0.504, and so a gain of
            // about 0.254.
            const float level = (float) bytes[2] * (1.0f / 127.0f);

            if (slot < (int) samples.size())
                voices.push_back ({ 0, slot, level * level });
        }
    }

    // Clearing first lets the frame loop stop as soon as no voice is left, and keeps channels
    // after the second silent.
    output.clear();

    const auto numOutputs = (size_t) std::min (output.getNumChannels(), 2);
    auto* const* channels = output.getArrayOfWritePointers();

    // Each slot's frames for each output channel, a one-channel sample feeding both, and their
    // number, looked up once a block: the fuzzer runs the model under the address sanitizer,
    // which checks every look-up, and this loop is most of its time.
    struct Source
    {
        std::array<const float*, 2> channels;
        int length;
    };

    std::array<Source, 12> sources {};

    for (size_t slot = 0; slot < std::min (sources.size(), samples.size()); ++slot)
    {
        const auto& sample = samples[slot];

        // With one channel, last is 0 and both pointers lead to channel 0.
        if (const int last = sample.getNumChannels() - 1; last >= 0)
            sources[slot].channels = { sample.getReadPointer (0), sample.getReadPointer (std::min (1, last)) };

        sources[slot].length = sample.getNumSamples();
    }

    for (int frame = 0; frame < output.getNumSamples() && ! voices.empty(); ++frame)
    {
        // Every frame starts from the cleared output's zero and adds the voices in list order,
        // summed here rather than in the output for the same reason.
        float sums[2] = {};

        for (size_t v = 0; v < voices.size();)
        {
            auto& voice = voices[v];
            const auto& source = sources[(size_t) voice.slot];

            // A voice that played its last frame stays listed, its position equal to the length,
            // until the next frame is mixed, be it in a later block. Erasing moves the next voice
            // to index v, so v must not advance. It also keeps the order of the others, on which
            // the rounding of the float sums depends.
            if (voice.position >= source.length)
            {
                voices.erase (voices.begin() + (std::ptrdiff_t) v);
                continue;
            }

            for (size_t channel = 0; channel < numOutputs; ++channel)
                sums[channel] += source.channels[channel][voice.position] * voice.gain;

            ++voice.position;
            ++v;
        }

        for (size_t channel = 0; channel < numOutputs; ++channel)
            channels[channel][frame] = sums[channel];
    }
}

juce::AudioBuffer<float> playModelInBlocks (const std::vector<FrameNote>& notes, juce::int64 totalFrames, int blockSize, int firstBlockSize)
{
    jassert (firstBlockSize >= 0 && firstBlockSize <= blockSize);
    DrumEngineModel model (decodeKit());
    juce::AudioBuffer<float> result (2, (int) totalFrames);
    juce::AudioBuffer<float> block (2, blockSize);

    for (juce::int64 start = 0, numFrames = 0; start < totalFrames; start += numFrames)
    {
        // 1000 frames with blockSize 512 and firstBlockSize 100 become blocks of 100, 512 and 388.
        // A firstBlockSize of 0 means a full first block.
        numFrames = std::min<juce::int64> (start == 0 && firstBlockSize > 0 ? firstBlockSize : blockSize, totalFrames - start);
        juce::MidiBuffer midi;

        // The range is half open, so a note on a block boundary goes only into the block that
        // starts there. Notes at or after totalFrames are never played.
        for (const auto& note : notes)
            if (note.frame >= start && note.frame < start + numFrames)
                midi.addEvent (note.message, (int) (note.frame - start));

        // Refers to the memory of block without copying. What the previous block left there does
        // not matter, since process clears its output.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, (int) numFrames);
        model.process (view, midi);

        for (int channel = 0; channel < 2; ++channel)
            result.copyFrom (channel, (int) start, view, channel, 0, (int) numFrames);
    }

    return result;
}
juce::AudioBuffer<float> playModelAtTheirFrames (const std::vector<FrameNote>& notes, juce::int64 totalFrames)
{
    // process starts notes at the beginning of their block, so only blocks of one frame give each
    // note its own frame.
    return playModelInBlocks (notes, totalFrames, 1);
}

juce::int64 framesUntilSilent (const std::vector<FrameNote>& notes, juce::int64 leastFrames, int blockSize)
{
    const auto kit = decodeKit();
    auto end = leastFrames;

    for (const auto& note : notes)
    {
        // JUCE's isNoteOn is false for velocity 0, which matches the notes that process passes
        // over.
        if (! note.message.isNoteOn())
            continue;

        const auto& sample = kit[(size_t) (note.message.getNoteNumber() % 12)];
        auto sounding = sample.getNumSamples();

        const auto silentAt = [&sample] (int frame) {
            for (int channel = 0; channel < sample.getNumChannels(); ++channel)
                if (sample.getSample (channel, frame) != 0.0f)
                    return false;

            return true;
        };

        while (sounding > 0 && silentAt (sounding - 1))
            --sounding;

        // With blockSize 512, a note at frame 1000 starts at 1000 - 488 = 512, and 300 sounding
        // frames end it at 812. Blocks are counted from frame 0, so a shorter first block is not
        // allowed for.
        end = std::max (end, note.frame - note.frame % blockSize + sounding);
    }

    return end;
}
} // namespace quintarelo::test
