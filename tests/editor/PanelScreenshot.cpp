#include "PanelScreenshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>

namespace quintarelo::test
{
namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

bool isOneColour (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != image.getPixelAt (0, 0))
                return false;

    return true;
}

juce::String rgbOf (juce::Colour c)
{
    return "(" + juce::String (c.getRed()) + ", " + juce::String (c.getGreen()) + ", " + juce::String (c.getBlue()) + ")";
}

// How far a pixel has gone from the background towards white, per channel: 0 is background, 1 white.
std::array<float, 3> whiteningOf (juce::Colour pixel, juce::Colour background)
{
    const auto towardsWhite = [] (juce::uint8 value, juce::uint8 base) { return (float) (value - base) / (float) (255 - base); };

    return { towardsWhite (pixel.getRed(), background.getRed()),
             towardsWhite (pixel.getGreen(), background.getGreen()),
             towardsWhite (pixel.getBlue(), background.getBlue()) };
}

// Every pixel that is not the background.
struct Ink
{
    juce::Rectangle<int> bounds;
    int pixels = 0;
    float whitest = 0.0f;   // the largest step towards white of any ink pixel
    float worstTint = 0.0f; // the largest spread between the channels' steps: 0 for pure greys towards white
};

Ink findInk (const juce::Image& image, juce::Colour background)
{
    Ink ink;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel == background)
                continue;

            const auto steps = whiteningOf (pixel, background);
            const auto [lowest, highest] = std::minmax ({ steps[0], steps[1], steps[2] });

            ink.bounds = ink.pixels++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : ink.bounds.getUnion ({ x, y, 1, 1 });
            ink.whitest = std::max (ink.whitest, lowest);
            ink.worstTint = std::max (ink.worstTint, highest - lowest);
        }
    }

    return ink;
}

// The outlines of the panel's text in JUCE's default font at a height of 15 pixels: the
// area their ink covers, before it is drawn into pixels.
juce::Rectangle<float> textBoundsAtFifteenPixels()
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (15.0f), "Hello World!", 0.0f, 0.0f);
    juce::Path outlines;

    for (const auto& glyph : glyphs)
        glyph.createPath (outlines);

    return outlines.getBounds();
}
} // namespace

juce::Colour panelBackground()
{
    return juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId);
}

juce::Image waitForSteadyPicture (const XDisplayReader& display, unsigned long window, const std::function<void (int milliseconds)>& letItPaint)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 15000;
    juce::Image last;
    int steadyGrabs = 0;

    while (steadyGrabs < 10 && juce::Time::getMillisecondCounter() < deadline)
    {
        letItPaint (50);
        auto shot = display.grab (window);
        steadyGrabs = samePixels (shot, last) && ! isOneColour (shot) ? steadyGrabs + 1 : 0;
        last = shot;
    }

    return last;
}

void saveScreenshot (const juce::Image& shot, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (shot, out)) << "could not write " << file.getFullPathName();
}

void expectCentredWhiteTextOnTheBackground (const juce::Image& shot)
{
    ASSERT_EQ (shot.getBounds(), juce::Rectangle<int> (400, 300));

    const auto background = panelBackground();
    std::cout << "[ figures  ] background expected " << rgbOf (background) << ", at the corners "
              << rgbOf (shot.getPixelAt (0, 0)) << " " << rgbOf (shot.getPixelAt (399, 0)) << " "
              << rgbOf (shot.getPixelAt (0, 299)) << " " << rgbOf (shot.getPixelAt (399, 299)) << std::endl;

    for (const auto& corner : { juce::Point<int> (0, 0), { 399, 0 }, { 0, 299 }, { 399, 299 } })
        EXPECT_EQ (rgbOf (shot.getPixelAt (corner.x, corner.y)), rgbOf (background)) << "corner " << corner.toString();

    // Every pixel that is not the background is ink, so outside its bounds all is background.
    const auto ink = findInk (shot, background);
    const auto text = textBoundsAtFifteenPixels();
    std::cout << "[ figures  ] text pixels: " << ink.pixels << ", bounding box x " << ink.bounds.getX() << " to "
              << ink.bounds.getRight() - 1 << ", y " << ink.bounds.getY() << " to " << ink.bounds.getBottom() - 1
              << " (" << ink.bounds.getWidth() << " x " << ink.bounds.getHeight() << "), whitest step " << ink.whitest
              << ", largest tint " << ink.worstTint << "; the font's glyphs " << text.getWidth() << " x " << text.getHeight() << std::endl;

    ASSERT_GT (ink.pixels, 0) << "no text drawn (is a font installed?)";

    const int left = ink.bounds.getX(), right = 400 - ink.bounds.getRight();
    const int top = ink.bounds.getY(), bottom = 300 - ink.bounds.getBottom();
    EXPECT_LE (std::abs (left - right), 2) << "not centred across: " << left << " px left, " << right << " px right";
    EXPECT_LE (std::abs (top - bottom), 2) << "not centred down: " << top << " px above, " << bottom << " px below";

    // Antialiasing spreads the glyphs' edges into the pixels they cross, up to one more each way.
    EXPECT_NEAR (ink.bounds.getWidth(), text.getWidth() + 1.0f, 1.0f) << "not the width of the text in a 15-pixel font";
    EXPECT_NEAR (ink.bounds.getHeight(), text.getHeight() + 1.0f, 1.0f) << "not the height of the text in a 15-pixel font";

    // Antialiased white: every text pixel a mix of background and white, the strokes nearly white.
    EXPECT_LE (ink.worstTint, 0.05f);
    EXPECT_GE (ink.whitest, 0.9f);
}
} // namespace quintarelo::test
