#include "HostedEditorWindow.h"

namespace quintarelo::test
{
HostedEditorWindow::HostedEditorWindow (juce::AudioPluginInstance& instance, juce::Point<int> topLeft)
    : DocumentWindow (instance.getName(), juce::Colours::black, 0, false)
{
    // The window manager's frame, where there is one, lies outside the X window that is read back.
    setUsingNativeTitleBar (true);

    if (auto* editor = instance.createEditorIfNeeded())
        setContentOwned (editor, true);

    setTopLeftPosition (topLeft);
    addToDesktop();
    setVisible (true);
}

unsigned long HostedEditorWindow::getXWindow() const
{
    auto* peer = getPeer();
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}
} // namespace quintarelo::test
