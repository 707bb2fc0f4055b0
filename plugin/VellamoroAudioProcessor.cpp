#include "VellamoroAudioProcessor.h"
#include "VellamoroAudioProcessorEditor.h"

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
// wrapper's ports (framework-fixes/) follow the build's NEEDS_MIDI_OUTPUT, so a host that loads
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VellamoroAudioProcessor();
}
