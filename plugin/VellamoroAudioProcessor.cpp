#include "VellamoroAudioProcessor.h"
#include "MixingPath.h"
#include "VellamoroAudioProcessorEditor.h"

#include <algorithm>
#include <optional>

VellamoroAudioProcessor::VellamoroAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    formatManager.registerBasicFormats();
    wavFormat = formatManager.findFormatForFileExtension ("wav");
}

const juce::String VellamoroAudioProcessor::getName() const { return "Quintarelo"; }
bool VellamoroAudioProcessor::acceptsMidi() const { return true; }
// The MIDI buffer leaves processBlock holding the events it came with, which a host running the
// processor in-process may pass on. Neither wrapper asks: the VST 3 wrapper's buses and the LV2
// wrapper's ports (juce-fixes/) follow the build's NEEDS_MIDI_OUTPUT, so a host that loads
// either bundle sees no MIDI output.
bool VellamoroAudioProcessor::producesMidi() const { return true; }
bool VellamoroAudioProcessor::isMidiEffect() const { return false; }
double VellamoroAudioProcessor::getTailLengthSeconds() const { return 0.0; }

int VellamoroAudioProcessor::getNumPrograms() { return 1; }
int VellamoroAudioProcessor::getCurrentProgram() { return 0; }
void VellamoroAudioProcessor::setCurrentProgram (int) {}
const juce::String VellamoroAudioProcessor::getProgramName (int) { return {}; }
void VellamoroAudioProcessor::changeProgramName (int, const juce::String&) {}

// Mixing writes only the channels a layout has, so every layout can be played.
bool VellamoroAudioProcessor::isBusesLayoutSupported (const BusesLayout&) const { return true; }

// The kit has no settings of its own to save or restore.
void VellamoroAudioProcessor::getStateInformation (juce::MemoryBlock&) {}
void VellamoroAudioProcessor::setStateInformation (const void*, int) {}

void VellamoroAudioProcessor::prepareToPlay (double, int)
{
    // Hosts prepare again whenever the rate or block size changes; the samples do not depend
    // on either, so the table is filled only when it is empty.
    if (sampleTable.empty())
        loadFiles();

    activeVoices.reserve (reservedVoices);
}

// The kit stays with the instance until it goes: hosts release and prepare an instance again
// between renders and whenever the rate or block size changes, and a lone instance letting go of
// the shared kit would decode it afresh each time (docs/benchmarks.md).
void VellamoroAudioProcessor::releaseResources()
{
    sampleTable = {};
    activeVoices = {};
    updateSlotSources();
}

bool VellamoroAudioProcessor::hasEditor() const { return true; }
juce::AudioProcessorEditor* VellamoroAudioProcessor::createEditor() { return new VellamoroAudioProcessorEditor (*this); }

void VellamoroAudioProcessor::loadFiles()
{
    if (wavFormat == nullptr)
        return;

    kit = VellamoroDecodedKit::acquire (*wavFormat);

    // Views of the shared frames, which nothing writes: the buffer type asks for writable pointers.
    for (const auto& sample : kit->getSamples())
        sampleTable.emplace_back (const_cast<float* const*> (sample.getArrayOfReadPointers()), sample.getNumChannels(), sample.getNumSamples());

    updateSlotSources();
}

//==============================================================================
void VellamoroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // The MIDI buffer is only read, so it leaves holding exactly the events it came with. Its
    // iterators are compared in line, where isEmpty would be a call of its own.
    if (midiMessages.cbegin() != midiMessages.cend())
        startVoices (midiMessages);

    if (activeVoices.empty())
    {
        buffer.clear();
        return;
    }

    // Mixing is the only arithmetic that could meet a denormal, and with most kits it cannot (see
    // VellamoroDecodedKit::canMakeDenormals), so the flush-to-zero mode, whose two writes of the
    // control register cost as much as mixing a voice over a short block, is set only where it
    // could change a bit. Voices sound only while the kit is held.
    std::optional<juce::ScopedNoDenormals> noDenormals;

    if (kit->canMakeDenormals())
        noDenormals.emplace();

    mixVoices (buffer);
}

void VellamoroAudioProcessor::startVoices (const juce::MidiBuffer& midiMessages)
{
    constexpr float velocityScale = 1.0f / 127.0f;

    for (const auto event : midiMessages)
    {
        const auto* bytes = event.data;
        const bool isNoteOn = event.numBytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0;

        if (! isNoteOn)
            continue;

        const int slot = bytes[1] % KitSlots::numSlots;

        // A slot whose sample failed to decode has nothing to play.
        if ((size_t) slot >= sampleTable.size())
            continue;

        const float level = (float) bytes[2] * velocityScale;
        activeVoices.push_back ({ 0, slot, level * level });
    }
}

namespace
{
// Whether one of the runs of the group's first pass is the whole block.
bool firstPassWritesBlock (const VoiceGroup& group, int numFrames) noexcept
{
    for (int v = 0; v < std::min (group.size, voicesPerPass); ++v)
        if (group.lengths[v] == numFrames)
            return true;

    return false;
}

void clearOutputs (float* const* outputs, int numOutputs, int numFrames, VoiceGroup& group) noexcept
{
    for (int channel = 0; channel < numOutputs; ++channel)
        juce::FloatVectorOperations::clear (outputs[channel], numFrames);

    group.outputStarted = true;
}
} // namespace

// Each frame receives its voices' contributions in list order, as a frame-by-frame walk over the
// voices adds them, so mixing groups of voices over their whole runs gives the same bits. The
// list is left as that walk leaves it: a voice goes when it is visited after its last frame.
void VellamoroAudioProcessor::mixVoices (juce::AudioBuffer<float>& buffer)
{
    const int numFrames = buffer.getNumSamples();

    // A block without frames visits no voice, so none is removed.
    if (numFrames == 0)
        return;

    const int numOutputs = std::min (buffer.getNumChannels(), 2);

    for (int channel = numOutputs; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numFrames);

    float* const outputs[2] = { numOutputs > 0 ? buffer.getWritePointer (0) : nullptr,
                                numOutputs > 1 ? buffer.getWritePointer (1) : nullptr };
    const auto mixer = currentMixer();
    VoiceGroup group;
    size_t kept = 0;

    // The output is cleared only where the first pass would not write all of it: a short block's
    // clear costs as much as one voice's mixing.
    auto flushGroup = [&] {
        if (! group.outputStarted && ! firstPassWritesBlock (group, numFrames))
            clearOutputs (outputs, numOutputs, numFrames, group);

        mixer (outputs, numOutputs, group);
    };

    for (auto voice : activeVoices)
    {
        const auto& slot = slotSources[(size_t) voice.slot];
        const int remaining = slot.length - voice.position;
        const int run = std::min (numFrames, remaining);

        if (run > 0 && numOutputs > 0 && slot.channels[0] != nullptr)
        {
            for (size_t channel = 0; channel < 2; ++channel)
                group.sources[channel][group.size] = slot.channels[channel] + voice.position;

            group.gains[group.size] = voice.gain;
            group.lengths[group.size] = run;

            if (++group.size == voicesPerGroup)
                flushGroup();
        }

        // One whose last frame is the block's last is visited again only in the next block.
        if (remaining >= numFrames)
        {
            voice.position += numFrames;
            activeVoices[kept++] = voice;
        }
    }

    if (group.size > 0)
        flushGroup();

    if (! group.outputStarted)
        clearOutputs (outputs, numOutputs, numFrames, group);

    activeVoices.resize (kept);
}

void VellamoroAudioProcessor::updateSlotSources()
{
    slotSources = {};

    for (size_t slot = 0; slot < std::min (slotSources.size(), sampleTable.size()); ++slot)
    {
        const auto& sample = sampleTable[slot];
        const int lastChannel = sample.getNumChannels() - 1;

        // A sample without channels plays silently, but its voices still move on and end.
        if (lastChannel >= 0)
            slotSources[slot].channels = { sample.getReadPointer (0), sample.getReadPointer (std::min (1, lastChannel)) };

        slotSources[slot].length = sample.getNumSamples();
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellamoroAudioProcessor();
}
