/*
 * Draws the reference picture of the panel, and turns pictures into bytes and back. The reader
 * takes pixels in the order the writer puts them, row by row from the top, three bytes each
 * without padding, so the two loops must change together.
 */
#include "ExpectedPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quintarelo::test
{
juce::Colour panelBackground()
{
    return juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId);
}

juce::Image drawExpectedPanel()
{
    // The image starts uncleared, so the fill has to cover all of it before the text is drawn.
    juce::Image image (juce::Image::RGB, 400, 300, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (panelBackground());
    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawFittedText ("Hello World!", image.getBounds(), juce::Justification::centred, 1);
    return image;
}

juce::MemoryBlock portablePixmapOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    out << "P6\n"
        << image.getWidth() << " " << image.getHeight() << "\n255\n";

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            out.writeByte ((char) pixel.getRed());
            out.writeByte ((char) pixel.getGreen());
            out.writeByte ((char) pixel.getBlue());
        }
    }

    return out.getMemoryBlock();
}

juce::Image imageOfPortablePixmap (const juce::MemoryBlock& bytes)
{
    // The header: "P6", the width, the height and the largest value, each after white space.
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t position = 0;
    juce::StringArray fields;

    // Every pass adds a field, even an empty one when only white space is left, so a short header
    // still ends the loop.
    while (fields.size() < 4 && position < bytes.getSize())
    {
        juce::String field;

        while (position < bytes.getSize() && juce::CharacterFunctions::isWhitespace (data[position]))
            ++position;

        while (position < bytes.getSize() && ! juce::CharacterFunctions::isWhitespace (data[position]))
            field += data[position++];

        fields.add (field);
    }

    // Skips exactly one byte, since a first red value of 10 or 32 would itself look like white
    // space.
    ++position; // the one white space before the pixels

    const auto width = fields[1].getIntValue(), height = fields[2].getIntValue();

    // Missing fields read as empty strings and so as zero sizes. The length must match exactly: a
    // 2 by 1 picture with an 11-byte header needs 17 bytes, which keeps the pixel loop within the
    // data.
    if (fields.size() != 4 || fields[0] != "P6" || fields[3] != "255" || width <= 0 || height <= 0
        || bytes.getSize() != position + 3 * (size_t) width * (size_t) height)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    const auto* pixels = reinterpret_cast<const juce::uint8*> (data + position);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixels += 3)
            image.setPixelAt (x, y, juce::Colour (pixels[0], pixels[1], pixels[2]));

    return image;
}
} // namespace quintarelo::test
