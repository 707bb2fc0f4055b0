#pragma once

#include "ExpectedPanel.h"
#include "XDisplayReader.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quintarelo::test
{
// Grabs the window every 50 ms, letting it paint in between, until the display has shown the same
// picture, of more than the one colour of an empty window, for half a second (or 15 s have gone).
juce::Image waitForSteadyPicture (const XDisplayReader& display, unsigned long window, const std::function<void (int milliseconds)>& letItPaint);

// Writes the screenshot as a PNG file, for a person to look at after the run.
void saveScreenshot (const juce::Image& shot, const juce::File& file);

// Expects what a person sees in the editor: a 400 × 300 panel of the background colour with one
// line of antialiased white text centred in it, and nothing else, every pixel as expected shows
// the panel: by default as this process draws it, which is how the plug-in draws it where both
// run on the same system. Prints the figures it measures; where pixels differ, saves the expected
// panel as expectedFile, for a person to compare.
void expectCentredWhiteTextOnTheBackground (const juce::Image& shot, const juce::File& expectedFile,
                                            const juce::Image& expected = drawExpectedPanel());

// The smallest area that holds every pixel of a panel that is not its background.
juce::Rectangle<int> inkBoundsOf (const juce::Image& image);
} // namespace quintarelo::test
