#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quintarelo::test
{
// What the plug-in's panel is filled with: the background of the framework's default look and feel.
juce::Colour panelBackground();

// The panel as the editor is meant to paint it, drawn in the calling process by the framework's
// software renderer, as the plug-in's window is: the look and feel's background, and "Hello
// World!" in white, in the default font at a height of 15, fitted on one line into the whole
// panel and centred both ways. Free of any display, so that a Windows program can draw it too.
juce::Image drawExpectedPanel();

// An opaque picture as the bytes of a binary portable pixmap (P6), which needs no image codec: the
// Windows build of the framework has none, so its pictures reach the Linux checks this way.
juce::MemoryBlock portablePixmapOf (const juce::Image& image);

// An invalid image where the bytes are no P6 pixmap of 8-bit channels.
juce::Image imageOfPortablePixmap (const juce::MemoryBlock& bytes);
} // namespace quintarelo::test
