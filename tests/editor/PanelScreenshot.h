#pragma once

#include "XDisplayReader.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quintarelo::test
{
// What the plug-in's panel is filled with: the background of the framework's default look and feel.
juce::Colour panelBackground();

// Grabs the window every 50 ms, letting it paint in between, until the display has shown the same
// picture, of more than the one colour of an empty window, for half a second (or 15 s have gone).
juce::Image waitForSteadyPicture (const XDisplayReader& display, unsigned long window, const std::function<void (int milliseconds)>& letItPaint);

// Writes the screenshot as a PNG file, for a person to look at after the run.
void saveScreenshot (const juce::Image& shot, const juce::File& file);

// Expects what a person sees in the editor: a 400 × 300 panel of the background colour with one
// line of antialiased white text centred in it, and nothing else, every pixel as this process
// draws the panel. Prints the figures it measures; where pixels differ, saves the panel drawn here
// as expectedFile, for a person to compare.
void expectCentredWhiteTextOnTheBackground (const juce::Image& shot, const juce::File& expectedFile);
} // namespace quintarelo::test
