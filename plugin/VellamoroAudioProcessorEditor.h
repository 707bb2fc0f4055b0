#pragma once

#include "VellamoroAudioProcessor.h"

// The plug-in's fixed panel: a line of text, no controls, since the kit has nothing to set.
class VellamoroAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VellamoroAudioProcessorEditor (VellamoroAudioProcessor& owner);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // The processor outlives its editor; the panel reads nothing from it.
    [[maybe_unused]] VellamoroAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellamoroAudioProcessorEditor)
};
