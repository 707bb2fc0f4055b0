#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quintarelo::test
{
// A hosted instance's editor in a top-level window of its own, the way a host shows a plug-in's
// interface. Deleting the window closes the view and deletes the editor.
class HostedEditorWindow : public juce::DocumentWindow
{
public:
    // Asks the instance for its editor and shows it with its top-left corner at the given place.
    HostedEditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft);

    // The X window of the top-level window, which holds the plug-in's own window.
    unsigned long getXWindow() const;

    void closeButtonPressed() override {}
};
} // namespace quintarelo::test
