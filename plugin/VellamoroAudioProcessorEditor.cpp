/*
 * Paints one centred line of white text over the look-and-feel's window background, with no child
 * components to lay out.
 */
#include "VellamoroAudioProcessorEditor.h"

VellamoroAudioProcessorEditor::VellamoroAudioProcessorEditor (VellamoroAudioProcessor& owner)
    : AudioProcessorEditor (owner), audioProcessor (owner)
{
    setSize (400, 300);
}

void VellamoroAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Fills the corners too, where the editor test looks for the background.
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawFittedText ("Hello World!", getLocalBounds(), juce::Justification::centred, 1);
}

void VellamoroAudioProcessorEditor::resized() {}
