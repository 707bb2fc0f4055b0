// The bundle's editor opened the way a host opens it, in a top-level window on the X display,
// and read back from the display: what a person sees when opening the plug-in's interface.

#include "HostedEditorWindow.h"
#include "HostedKit.h"
#include "MessageLoop.h"
#include "PanelScreenshot.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace quintarelo::test;

TEST (EditorScreenshot, ShowsTheCentredWhiteTextOnTheBackgroundAndNothingElse)
{
    XDisplayReader display;
    ASSERT_TRUE (display.isConnected()) << "no X display: run under xvfb-run -a, as scripts/test.sh does";

    auto kit = loadKit (44100.0, 512);
    ASSERT_NE (kit, nullptr);
    ASSERT_TRUE (kit->hasEditor());

    HostedEditorWindow window (*kit, { 40, 40 });
    ASSERT_NE (window.getContentComponent(), nullptr) << "the plug-in gave no editor";
    ASSERT_NE (window.getXWindow(), 0u);

    const auto shot = waitForSteadyPicture (display, window.getXWindow(), runMessagesFor);
    const juce::File artefacts (QUINTARELO_ARTEFACT_DIR);
    const auto file = artefacts.getChildFile ("editor-screenshot.png");
    saveScreenshot (shot, file);
    ASSERT_TRUE (shot.isValid());
    std::cout << "[ figures  ] screenshot " << file.getFullPathName() << std::endl;

    const auto windowArea = display.getWindowArea (window.getXWindow());
    EXPECT_EQ (windowArea.getWidth(), 400);
    EXPECT_EQ (windowArea.getHeight(), 300);
    expectCentredWhiteTextOnTheBackground (shot);
}
