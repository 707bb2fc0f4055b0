#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

struct _XDisplay;

namespace quintarelo::test
{
// A connection of its own to the X server, reading back what the display shows, as a
// screenshot tool does, apart from JUCE's connection that draws.
class XDisplayReader
{
public:
    XDisplayReader();
    ~XDisplayReader();

    bool isConnected() const noexcept { return display != nullptr; }

    // The window's size as the server has it.
    juce::Rectangle<int> getWindowArea (unsigned long window) const;

    // The pixels the server shows in an area of the window (its whole area when empty), opaque RGB.
    juce::Image grab (unsigned long window, juce::Rectangle<int> area = {}) const;

    // The windows anywhere on the display that this process made through JUCE, which
    // marks each one with the process id. Other programs on the same display do not count.
    int countOwnWindows() const;

    // The windows inside the given one (anywhere on the display when none is given) marked with
    // the given process id, as JUCE and GTK mark theirs, each listed before those inside it.
    std::vector<unsigned long> windowsOf (int processId, unsigned long inside = 0) const;

    // The top-level windows of the given title, as Wine names the X window of a Windows program's
    // window, which it marks with no process id of this system.
    std::vector<unsigned long> windowsNamed (const juce::String& title) const;

private:
    void addWindowsBelow (unsigned long window, unsigned long pidAtom, int processId, std::vector<unsigned long>& windows) const;
    bool isWindowOf (unsigned long window, unsigned long pidAtom, int processId) const;

    _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XDisplayReader)
};
} // namespace quintarelo::test
