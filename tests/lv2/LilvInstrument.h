#pragma once

#include "LilvBundle.h"
#include "MidiScenarios.h"
#include "UridMap.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace quintarelo::test
{
// An LV2 bundle's plug-in instantiated and driven the way a host drives an instrument: with the
// features its description requires, every port connected by its kind, MIDI written into the atom
// input sequence, audio read from the audio outputs, and whatever the plug-in writes into the atom
// output sequence read back. Blocks are at most maxBlockLength frames long, as the host promises
// through the options and buf-size features.
class LilvInstrument
{
public:
    // Instantiated, connected and activated; sequenceCapacity is the size in bytes of each atom
    // sequence buffer, which the plug-in's description asks to be at least rsz:minimumSize.
    LilvInstrument (const LilvBundle& bundle, const LilvPlugin& plugin, double sampleRate, int maxBlockLength,
                    size_t sequenceCapacity = 8192);
    ~LilvInstrument();

    // False when any step failed; getError() then says which.
    bool isReady() const noexcept { return instance != nullptr && error.empty(); }
    const std::string& getError() const noexcept { return error; }

    // Writes the messages into the input sequence for the next run, each at its offset. False,
    // with the reason in getError(), when they are out of time order or do not fit.
    bool setInput (const std::vector<TimedMessage>& messages);

    // One block. The audio outputs are first filled with a value the plug-in never plays, so that
    // a frame it does not write shows; the output sequence is handed over empty, as a chunk of the
    // whole buffer. Allocates nothing.
    void run (int numFrames);

    // What the last run played, a channel for each audio output in port order.
    juce::AudioBuffer<float> getPlayed() const;

    struct SequenceContents
    {
        bool isSequence = false; // whether anything wrote an atom sequence into the buffer
        int events = 0, midiEvents = 0;
    };

    // The input the last run read, and what the plug-in wrote back.
    SequenceContents getInputContents() const { return contentsOf (inputSequence); }
    SequenceContents getOutputContents() const { return contentsOf (outputSequence); }

    // The value of the port the description designates lv2:latency, or -1 without one.
    float getReportedLatency() const;

    int getNumAudioOutputs() const noexcept { return (int) audioOutputs.size(); }

    static constexpr float unplayed = -1234.5f;

    LilvInstrument (const LilvInstrument&) = delete;
    LilvInstrument& operator= (const LilvInstrument&) = delete;

private:
    // An atom buffer of the given size in bytes, aligned for the atoms' 64-bit fields.
    struct AtomBuffer
    {
        explicit AtomBuffer (size_t capacityInBytes) : words ((capacityInBytes + 7) / 8), capacity (words.size() * 8) {}

        LV2_Atom_Sequence* get() noexcept { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
        const LV2_Atom_Sequence* get() const noexcept { return reinterpret_cast<const LV2_Atom_Sequence*> (words.data()); }

        std::vector<uint64_t> words;
        size_t capacity;
    };

    void choosePortBuffers (const LilvBundle& bundle, const LilvPlugin& plugin);
    bool providesEveryRequiredFeature (const LilvPlugin& plugin);
    SequenceContents contentsOf (const AtomBuffer& buffer) const;

    UridMap urids;
    const LV2_URID chunkType, sequenceType, midiEventType;
    LV2_Atom_Forge forge;

    int maxBlockLength, lastNumFrames = 0;
    int32_t maxBlockLengthOption;
    LV2_Options_Option options[2];
    LV2_Feature mapFeature, optionsFeature, boundedBlockLengthFeature;
    const LV2_Feature* features[4];

    std::vector<std::vector<float>> audioOutputs;
    AtomBuffer inputSequence, outputSequence;
    std::vector<float> controls;    // a value for every port index, used by the control ports
    std::vector<void*> portBuffers; // what each port index is connected to
    int latencyPort = -1;

    std::string error;
    LilvInstance* instance = nullptr;
};
} // namespace quintarelo::test
