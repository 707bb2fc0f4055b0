// The VST 3 editor as a Windows host shows it under Wine: the Windows DLL's view in a borderless
// window of the host's, which Wine shows as an X window of the same title, read back from the
// display and held to the Linux bundle editor's picture. Text is drawn from Windows' font outlines
// there, not FreeType's, which puts the strokes' edges a fraction of a pixel elsewhere; so every
// pixel is held to the panel as the framework draws it under Wine, in the host's process, and the
// text's place and size to the panel as it draws it here.
//   quintarelo_wine_editor_check TITLE EXPECTED.ppm
// The Windows tree's editor_under_wine_test.sh opens the editor under Wine, where the host writes
// the panel it draws into EXPECTED.ppm, and runs this with the window's title.

#include "PanelScreenshot.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::test;

namespace
{
juce::String windowTitle;
juce::File expectedPixmap;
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

    juce::MemoryBlock pixmap;
    expectedPixmap.loadFileAsData (pixmap);
    const auto drawnUnderWine = imageOfPortablePixmap (pixmap);
    ASSERT_TRUE (drawnUnderWine.isValid()) << "no panel drawn under Wine in " << expectedPixmap.getFullPathName();
    expectCentredWhiteTextOnTheBackground (shot, artefacts.getChildFile ("wine-editor-expected.png"), drawnUnderWine);
    EXPECT_EQ (inkBoundsOf (shot), inkBoundsOf (drawExpectedPanel())) << "the text is not where, or not as large as, the Linux editor draws it";
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc != 3)
    {
        std::cerr << "usage: quintarelo_wine_editor_check TITLE EXPECTED.ppm\n";
        return 2;
    }

    windowTitle = juce::String::fromUTF8 (argv[1]);
    expectedPixmap = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
