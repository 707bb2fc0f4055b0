// The VST 3 editor as a Windows host shows it under Wine: the Windows DLL's view in a borderless
// window of the host's, which Wine shows as an X window of the same title, read back from the
// display and checked as the Linux bundle's editor is. Text is drawn from Windows' font outlines
// there, not FreeType's, which puts the strokes' edges a fraction of a pixel elsewhere: what is
// checked, the text's colour, place and size, does not hang on that.
//   quintarelo_wine_editor_check TITLE
// The Windows tree's editor_under_wine_test.sh opens the editor under Wine and runs this with the
// window's title.

#include "PanelScreenshot.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::test;

namespace
{
juce::String windowTitle;
} // namespace

TEST (WineEditor, ShowsThePanelInTheHostsWindowWithTheCentredWhiteTextOnTheBackground)
{
    XDisplayReader display;
    ASSERT_TRUE (display.isConnected()) << "no X display: run under xvfb-run -a, as scripts/test.sh does";

    // Wine shows the window once it has made the prefix and loaded the plug-in.
    std::vector<unsigned long> windows;
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;

    while ((windows = display.windowsNamed (windowTitle)).empty() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    ASSERT_EQ (windows.size(), 1u) << "no one window \"" << windowTitle << "\" on the display";

    const auto shot = waitForSteadyPicture (display, windows.front(), juce::Thread::sleep);
    const juce::File artefacts (QUINTARELO_ARTEFACT_DIR);
    const auto file = artefacts.getChildFile ("wine-editor-screenshot.png");
    saveScreenshot (shot, file);
    ASSERT_TRUE (shot.isValid());

    const auto area = display.getWindowArea (windows.front());
    std::cout << "[ figures  ] Wine's window " << area.getWidth() << " x " << area.getHeight() << " at "
              << area.getPosition().toString() << "; screenshot " << file.getFullPathName() << std::endl;

    EXPECT_EQ (area.getWidth(), 400);
    EXPECT_EQ (area.getHeight(), 300);
    expectCentredWhiteTextOnTheBackground (shot);
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc != 2)
    {
        std::cerr << "usage: quintarelo_wine_editor_check TITLE\n";
        return 2;
    }

    windowTitle = juce::String::fromUTF8 (argv[1]);
    juce::ScopedJuceInitialiser_GUI juceGui;
    return RUN_ALL_TESTS();
}
