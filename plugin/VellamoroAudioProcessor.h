#pragma once

#include "DrumVoice.h"
#include "KitSlots.h"
#include "VellamoroDecodedKit.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// The drum kit: every MIDI note-on plays the sample of its pitch class, scaled by the square of
// its velocity, into the stereo output until the sample ends.
class VellamoroAudioProcessor : public juce::AudioProcessor
{
public:
    VellamoroAudioProcessor();

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;

    // Adds the kit's samples, in slot order, onto the end of the sample table: the decoded kit
    // that every instance in the process shares, decoded now if no instance holds it.
    void loadFiles();

    // Read-only views for tests and tools that check what the engine plays.
    const std::vector<juce::AudioBuffer<float>>& getSampleTable() const noexcept { return sampleTable; }
    const std::vector<DrumVoice>& getActiveVoices() const noexcept { return activeVoices; }

    // Room reserved for voices when prepared, so that the audio thread does not allocate in normal use.
    static constexpr size_t reservedVoices = 1024;

private:
    // Where a slot's frames are and how many there are. Read for every voice in every block, so
    // kept in one small table beside the sample table, which stays in the nearest cache while
    // the samples stream through it.
    struct SlotSource
    {
        std::array<const float*, 2> channels {}; // per output channel; a one-channel sample feeds both
        int length = 0;
    };

    void startVoices (const juce::MidiBuffer& midiMessages);
    void mixVoices (juce::AudioBuffer<float>& buffer);
    void updateSlotSources();

    juce::AudioFormatManager formatManager;
    juce::AudioFormat* wavFormat = nullptr;
    std::vector<DrumVoice> activeVoices;
    std::shared_ptr<const VellamoroDecodedKit> kit;
    std::vector<juce::AudioBuffer<float>> sampleTable;      // refers to the kit's frames
    std::array<SlotSource, KitSlots::numSlots> slotSources; // follows sampleTable

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellamoroAudioProcessor)
};
