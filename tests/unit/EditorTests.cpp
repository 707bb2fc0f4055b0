// The editor in-process: the panel the framework hands the host when it asks for the view.

#include "VellamoroAudioProcessor.h"
#include "VellamoroAudioProcessorEditor.h"

#include <gtest/gtest.h>

TEST (ProcessorEditor, IsAFixedPanelOfFourHundredByThreeHundredWithoutControls)
{
    juce::ScopedJuceInitialiser_GUI messageManager;
    VellamoroAudioProcessor processor;
    ASSERT_TRUE (processor.hasEditor());

    for (int view = 0; view < 2; ++view)
    {
        SCOPED_TRACE ("view " + std::to_string (view));
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

        ASSERT_NE (dynamic_cast<VellamoroAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (&editor->processor, &processor);
        EXPECT_EQ (processor.getActiveEditor(), editor.get());
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (400, 300));
        EXPECT_FALSE (editor->isResizable());
        EXPECT_EQ (editor->getNumChildComponents(), 0);

        // The framework's wrapper does this when the host closes the view.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }
}
