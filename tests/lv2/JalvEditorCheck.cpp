// The LV2 editor as jalv.gtk3 shows it: the plug-in's X11 UI in jalv's GTK window, read back from
// the display and checked as the VST 3 editor's screenshot is.
//   quintarelo_jalv_editor_check JALV_PID
// jalv_editor_test.sh starts jalv.gtk3 and runs this with its process id.

#include "PanelScreenshot.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::test;

namespace
{
int jalvProcess = 0;

// jalv's top-level window, the first of its windows that holds others of its windows, and the
// plug-in's window inside it, the one of them that holds none.
struct JalvWindows
{
    unsigned long host = 0, panel = 0;
};

JalvWindows findJalvWindows (const XDisplayReader& display)
{
    JalvWindows found;

    for (const auto window : display.windowsOf (jalvProcess))
    {
        const auto inside = display.windowsOf (jalvProcess, window);

        if (inside.empty())
            continue;

        found.host = window;

        for (const auto inner : inside)
            if (display.windowsOf (jalvProcess, inner).empty())
                found.panel = found.panel == 0 ? inner : 0;

        break;
    }

    return found;
}
} // namespace

TEST (JalvEditor, ShowsThePanelInJalvsWindowWithTheCentredWhiteTextOnTheBackground)
{
    XDisplayReader display;
    ASSERT_TRUE (display.isConnected()) << "no X display: run under xvfb-run -a, as scripts/test.sh does";

    // jalv shows its window once it has loaded the plug-in and its UI.
    JalvWindows windows;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;

    while ((windows = findJalvWindows (display)).panel == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    ASSERT_NE (windows.panel, 0u) << "no window of jalv (process " << jalvProcess << ") with the plug-in's window inside it";

    const auto shot = waitForSteadyPicture (display, windows.panel, juce::Thread::sleep);
    const juce::File artefacts (QUINTARELO_ARTEFACT_DIR);
    const auto file = artefacts.getChildFile ("lv2-editor-screenshot.png");
    saveScreenshot (shot, file);
    ASSERT_TRUE (shot.isValid());

    // Without its menu, jalv sizes its window to what the UI asks for.
    const auto panelArea = display.getWindowArea (windows.panel);
    const auto hostArea = display.getWindowArea (windows.host);
    std::cout << "[ figures  ] jalv's window " << hostArea.getWidth() << " x " << hostArea.getHeight() << ", the plug-in's "
              << panelArea.getWidth() << " x " << panelArea.getHeight() << " at " << panelArea.getPosition().toString()
              << "; screenshot " << file.getFullPathName() << std::endl;

    EXPECT_EQ (panelArea.getWidth(), 400);
    EXPECT_EQ (panelArea.getHeight(), 300);
    EXPECT_EQ (hostArea.getWidth(), 400);
    EXPECT_EQ (hostArea.getHeight(), 300);
    expectCentredWhiteTextOnTheBackground (shot);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc != 2 || (jalvProcess = std::atoi (argv[1])) <= 0)
    {
        std::cerr << "usage: quintarelo_jalv_editor_check JALV_PID\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceGui;
    return RUN_ALL_TESTS();
}
