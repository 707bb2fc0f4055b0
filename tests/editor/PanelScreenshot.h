#pragma once

#include "XDisplayReader.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace quintarelo::test
{
// What the plug-in's panel is filled with: the background of JUCE's default look and feel.
juce::Colour panelBackground();

// Grabs the window every 50 ms, letting it paint in between, until the display has shown the same
// picture, of more than the one colour of an empty window, for half a second (or 15 s have gone).
juce::Image waitForSteadyPicture (const XDisplayReader& display, unsigned long window, const std::function<void (int milliseconds)>& letItPaint);

// Writes the screenshot as a PNG file, for a person to look at after the run.
void saveScreenshot (const juce::Image& shot, const juce::File& file);

// Expects what a person sees in the editor: a 400 × 300 panel of the background colour, but for
// one line of antialiased white text, "Hello World!" in a 15-pixel font, whose ink is centred
// within two pixels each way and as wide and as high as that font's glyphs of the text. Prints
// the figures it measures.
void expectCentredWhiteTextOnTheBackground (const juce::Image& shot);
} // namespace quintarelo::test
