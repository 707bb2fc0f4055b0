// The waveform picture, drawn in-process from blocks whose length it learns only as they come:
// every click lands in the pixel column of its frame, however long the render, also once its
// runs of frames have been merged many times over to keep the memory flat.

#include "WaveformPicture.h"

#include <gtest/gtest.h>

using namespace quintarelo::render;

namespace
{
struct PictureCase
{
    std::string name;
    juce::int64 numFrames;
    int blockSize;
};

void PrintTo (const PictureCase& c, std::ostream* os) { *os << c.name; }

class WaveformPictureOfClicks : public ::testing::TestWithParam<PictureCase>
{
};

// Full-scale clicks at the first frame, the last, and at uneven frames between, silence around.
TEST_P (WaveformPictureOfClicks, DrawsEachWhereItsFrameFalls)
{
    const auto [name, numFrames, blockSize] = GetParam();
    std::vector<juce::int64> clicks { 0 };

    for (juce::int64 k = 1; k < 7; ++k)
        clicks.push_back (k * numFrames / 7 + k);

    clicks.push_back (numFrames - 1);
    WaveformPicture picture (2, 8000.0);
    juce::AudioBuffer<float> block (2, blockSize);

    for (juce::int64 start = 0; start < numFrames; start += blockSize)
    {
        const auto length = (int) std::min<juce::int64> (blockSize, numFrames - start);
        block.clear();

        for (const auto click : clicks)
            if (click >= start && click < start + length)
                for (int channel = 0; channel < 2; ++channel)
                    block.setSample (channel, (int) (click - start), 1.0f);

        picture.add (juce::AudioBuffer<float> (block.getArrayOfWritePointers(), 2, length));
    }

    const auto image = picture.draw();

    // A row near the top of the first lane: only a full-scale click reaches it. The plot spans the
    // pixels that are not the picture's background.
    const int row = WaveformPicture::laneHeight / 8;
    const auto background = image.getPixelAt (0, row);
    int plotLeft = -1, plotRight = -1;
    std::vector<int> bright;

    for (int x = 0; x < image.getWidth(); ++x)
    {
        const auto colour = image.getPixelAt (x, row);

        if (colour != background)
        {
            plotLeft = plotLeft < 0 ? x : plotLeft;
            plotRight = x + 1;
        }

        if (colour.getBrightness() > 0.6f)
            bright.push_back (x);
    }

    ASSERT_GT (plotRight - plotLeft, 1000);
    const auto plotWidth = plotRight - plotLeft;
    ASSERT_EQ (bright.size(), clicks.size()) << "one column for each click";

    for (size_t i = 0; i < bright.size(); ++i)
    {
        const auto column = (juce::int64) (bright[i] - plotLeft);
        const auto expected = std::min<juce::int64> (plotWidth - 1, clicks[i] * plotWidth / numFrames);
        EXPECT_LE (std::abs (column - expected), 1) << "the click at frame " << clicks[i];
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths,
                          WaveformPictureOfClicks,
                          ::testing::Values (PictureCase { "AFewFramesInOneBlock", 5000, 8192 },
                                             PictureCase { "AMinuteInBlocksOf512", 60 * 8000, 512 },
                                             PictureCase { "AnHourInBlocksOf16384", 3600 * 8000, 16384 },
                                             PictureCase { "AnOddLengthInBlocksOf1000", 148573, 1000 }),
                          [] (const auto& test) { return test.param.name; });
} // namespace
