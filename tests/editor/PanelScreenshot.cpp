#include "PanelScreenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>

namespace quintarelo::test
{
namespace
{
// The pixels of two pictures of one size that differ, and the area they lie in.
struct Difference
{
    int pixels = 0;
    juce::Rectangle<int> bounds;
};

Difference differenceOf (const juce::Image& a, const juce::Image& b)
{
    Difference difference;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                difference.bounds = difference.pixels++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : difference.bounds.getUnion ({ x, y, 1, 1 });

    return difference;
}

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && a.getBounds() == b.getBounds() && differenceOf (a, b).pixels == 0;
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

} // namespace

juce::Rectangle<int> inkBoundsOf (const juce::Image& image)
{
    return findInk (image, panelBackground()).bounds;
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

void expectCentredWhiteTextOnTheBackground (const juce::Image& shot, const juce::File& expectedFile, const juce::Image& expected)
{
    ASSERT_EQ (shot.getBounds(), juce::Rectangle<int> (400, 300));

    const auto background = panelBackground();
    std::cout << "[ figures  ] background expected " << rgbOf (background) << ", at the corners "
              << rgbOf (shot.getPixelAt (0, 0)) << " " << rgbOf (shot.getPixelAt (399, 0)) << " "
              << rgbOf (shot.getPixelAt (0, 299)) << " " << rgbOf (shot.getPixelAt (399, 299)) << std::endl;

    for (const auto& corner : { juce::Point<int> (0, 0), { 399, 0 }, { 0, 299 }, { 399, 299 } })
        EXPECT_EQ (rgbOf (shot.getPixelAt (corner.x, corner.y)), rgbOf (background)) << "corner " << corner.toString();

    const auto ink = findInk (shot, background);
    std::cout << "[ figures  ] text pixels: " << ink.pixels << ", bounding box x " << ink.bounds.getX() << " to "
              << ink.bounds.getRight() - 1 << ", y " << ink.bounds.getY() << " to " << ink.bounds.getBottom() - 1
              << " (" << ink.bounds.getWidth() << " x " << ink.bounds.getHeight() << "), whitest step " << ink.whitest
              << ", largest tint " << ink.worstTint << std::endl;

    // One line of 15-pixel text fits well inside this band; a splash logo, a border or a second
    // line would reach outside it.
    const juce::Rectangle<int> centredBand (120, 135, 160, 30);
    ASSERT_GT (ink.pixels, 0) << "no text drawn (is a font installed?)";
    EXPECT_TRUE (centredBand.contains (ink.bounds)) << "text pixels at " << ink.bounds.toString();

    const int left = ink.bounds.getX(), right = 400 - ink.bounds.getRight();
    const int top = ink.bounds.getY(), bottom = 300 - ink.bounds.getBottom();
    EXPECT_LE (std::abs (left - right), 2) << "not centred across: " << left << " px left, " << right << " px right";

    // The text box is centred; the letters sit on its baseline, so their ink lies a little high.
    EXPECT_LE (std::abs (top - bottom), 6) << "not centred down: " << top << " px above, " << bottom << " px below";

    // Antialiased white: every text pixel a mix of background and white, the strokes nearly white.
    EXPECT_LE (ink.worstTint, 0.05f);
    EXPECT_GE (ink.whitest, 0.9f);

    // What the text says, and in what size and place: the plug-in and the process that drew the
    // expected panel draw with the same framework and fonts, so every pixel must be the same.
    ASSERT_EQ (expected.getBounds(), shot.getBounds()) << "no expected panel of the screenshot's size";
    const auto difference = differenceOf (shot, expected);

    if (difference.pixels > 0)
        saveScreenshot (expected, expectedFile);

    EXPECT_EQ (difference.pixels, 0) << "pixels unlike the expected panel, within " << difference.bounds.toString()
                                     << "; expected picture " << expectedFile.getFullPathName();
}
} // namespace quintarelo::test
