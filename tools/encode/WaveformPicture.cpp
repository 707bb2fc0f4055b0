/*
 * Draws the waveform of a recording as one lane per channel over a time axis, without keeping the
 * samples. add() reduces the frames to the lowest and highest value of each run of
 * 2^framesPerRunShift frames, and doubles the run length whenever the runs grow too many, so that
 * memory stays bounded however long the recording is. draw() changes nothing: it spreads the runs
 * over the pixel columns by their share of framesAdded, so the time scale always fits what has
 * been added so far.
 */
#include "WaveformPicture.h"

#include "ChannelName.h"

#include <optional>

namespace quintarelo::render
{
namespace
{
constexpr int leftMargin = 56, rightMargin = 24, topMargin = 16, axisHeight = 44;

const auto background = juce::Colour (0xff16181d);
const auto laneBackground = juce::Colour (0xff1f232b);
const auto waveColour = juce::Colour (0xff6fc3ff);
const auto gridColour = juce::Colour (0xff3a404c);
const auto textColour = juce::Colour (0xffc8ccd4);

// 1, 2 or 5 times a power of ten, giving about ten ticks over the whole length.
double tickStep (double seconds)
{
    // The floor of a millisecond keeps the logarithm finite for an empty recording. For 37 s,
    // rough is 3.7 and power 1, so the step is 5 s.
    const auto rough = std::max (seconds, 1.0e-3) / 10.0;
    const auto power = std::pow (10.0, std::floor (std::log10 (rough)));

    for (const auto factor : { 1.0, 2.0, 5.0 })
        if (factor * power >= rough)
            return factor * power;

    // Reached when rough is above 5 times the power: 80 s gives 8, and so a step of 10 s.
    return 10.0 * power;
}

juce::String tickLabel (double seconds, double step)
{
    // As many decimals as the step needs: 0.05 gives 1.3, rounded up to 2. The small subtraction
    // keeps a step of 0.01 at 2 when its logarithm comes out a hair above.
    const auto decimals = step >= 1.0 ? 0 : (int) std::ceil (-std::log10 (step) - 1.0e-9);
    return juce::String (seconds, decimals) + (seconds == 0.0 ? " s" : "");
}
} // namespace

WaveformPicture::WaveformPicture (int numChannels, double rate) : runs ((size_t) numChannels), sampleRate (rate) {}

juce::Rectangle<int> WaveformPicture::plotArea() const
{
    return { leftMargin, topMargin, width - leftMargin - rightMargin, (int) runs.size() * laneHeight };
}

// At least this many runs to a pixel column once runs are merged, so that a run drawn in the
// column its first frame falls in is never far from where its frames are.
constexpr size_t runsPerColumn = 16;

// Halves the runs of every lane in place, which works because each is written at or before the two
// it is made from. An odd last run is carried over alone, so 5 runs become 3. The shift must grow
// along with it, since it is what maps frames to runs.
void WaveformPicture::mergeRunsInPairs()
{
    for (auto& lane : runs)
    {
        for (size_t i = 0; 2 * i < lane.size(); ++i)
            lane[i] = 2 * i + 1 < lane.size() ? lane[2 * i].getUnionWith (lane[2 * i + 1]) : lane[2 * i];

        lane.resize ((lane.size() + 1) / 2);
    }

    ++framesPerRunShift;
}

void WaveformPicture::add (const juce::AudioBuffer<float>& block)
{
    // Twice the least number, so that a merge, which halves the runs, still leaves runsPerColumn
    // to each column.
    const auto mostRuns = runsPerColumn * 2 * (size_t) plotArea().getWidth();

    for (int start = 0; start < block.getNumSamples();)
    {
        const auto frame = framesAdded + start;
        const auto run = (size_t) (frame >> framesPerRunShift);

        if (run >= mostRuns)
        {
            // The frame is looked up again with the longer runs, as start has not moved.
            mergeRunsInPairs();
            continue;
        }

        // A run may span blocks, so only the frames up to its end are taken: with a shift of 3,
        // frame 20 is in run 2, which ends at 24, leaving at most 4.
        const auto runEnd = (juce::int64) (run + 1) << framesPerRunShift;
        const auto numFrames = (int) std::min<juce::int64> (block.getNumSamples() - start, runEnd - frame);

        for (int channel = 0; channel < block.getNumChannels() && channel < (int) runs.size(); ++channel)
        {
            auto& lane = runs[(size_t) channel];
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.getReadPointer (channel, start), numFrames);

            // Either the run was begun earlier and is widened, or it is the next one, whose index
            // is the lane's size. That holds as long as each block brings every channel.
            if (run < lane.size())
                lane[run] = lane[run].getUnionWith (range);
            else
                lane.push_back (range);
        }

        start += numFrames;
    }

    framesAdded += block.getNumSamples();
}

juce::Image WaveformPicture::draw() const
{
    const auto plot = plotArea();
    const int height = plot.getBottom() + axisHeight;
    // Without a typeface the text is left out, but lanes, ticks and waves are still drawn.
    const bool canWrite = ! juce::Font::findAllTypefaceNames().isEmpty();

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setFont (juce::Font (14.0f));

    const auto seconds = (double) framesAdded / sampleRate;
    const auto step = tickStep (seconds);
    // The small addition keeps a tick at the very end when the division falls just short of a
    // whole number.
    const auto numTicks = 1 + (int) std::floor (seconds / step + 1.0e-9);
    const auto xOf = [&] (double t) { return (float) plot.getX() + (float) (t / std::max (seconds, 1.0e-9)) * (float) plot.getWidth(); };

    for (size_t channel = 0; channel < runs.size(); ++channel)
    {
        // Each run in the column of its first frame.
        std::vector<std::optional<juce::Range<float>>> columns ((size_t) plot.getWidth());

        for (size_t run = 0; run < runs[channel].size(); ++run)
        {
            const auto firstFrame = (juce::int64) run << framesPerRunShift;
            // Runs exist only once frames have been added, so the divisor is not zero. With 800
            // columns and 1600000 frames, a run starting at frame 4096 goes to column 2.
            auto& column = columns[(size_t) std::min<juce::int64> (plot.getWidth() - 1, firstFrame * plot.getWidth() / framesAdded)];
            column = column ? column->getUnionWith (runs[channel][run]) : runs[channel][run];
        }

        const auto lane = plot.withY (plot.getY() + (int) channel * laneHeight).withHeight (laneHeight).reduced (0, 4);
        const auto middle = (float) lane.getCentreY();
        const auto halfHeight = (float) lane.getHeight() * 0.5f;

        g.setColour (laneBackground);
        g.fillRect (lane);
        g.setColour (gridColour);
        g.drawHorizontalLine (lane.getCentreY(), (float) lane.getX(), (float) lane.getRight());

        for (int tick = 0; tick < numTicks; ++tick)
            g.drawVerticalLine ((int) xOf (tick * step), (float) lane.getY(), (float) lane.getBottom());

        g.setColour (waveColour);

        for (size_t x = 0; x < columns.size(); ++x)
        {
            const auto& column = columns[x];

            // A recording with fewer runs than columns leaves gaps.
            if (! column)
                continue;

            // The y axis points down, so the highest sample gives the top. Clipping to full scale
            // keeps the wave inside its lane.
            const auto top = middle - juce::jlimit (-1.0f, 1.0f, column->getEnd()) * halfHeight;
            const auto bottom = middle - juce::jlimit (-1.0f, 1.0f, column->getStart()) * halfHeight;
            // At least a pixel high, so that silence shows as a line.
            g.fillRect ((float) (lane.getX() + (int) x), top, 1.0f, std::max (1.0f, bottom - top));
        }

        if (canWrite)
        {
            g.setColour (textColour);
            // The name stands in the left margin, ending 8 pixels short of the lane.
            g.drawText (channelName ((int) channel, (int) runs.size()), lane.withX (0).withWidth (leftMargin - 8),
                        juce::Justification::centredRight);
        }
    }

    g.setColour (textColour);

    for (int tick = 0; tick < numTicks; ++tick)
    {
        const auto t = tick * step;
        const auto x = xOf (t);
        g.drawVerticalLine ((int) x, (float) plot.getBottom(), (float) plot.getBottom() + 6.0f);

        if (canWrite)
            g.drawText (tickLabel (t, step), juce::Rectangle<float> (x - 40.0f, (float) plot.getBottom() + 8.0f, 80.0f, 20.0f),
                        juce::Justification::centredTop);
    }

    return image;
}
} // namespace quintarelo::render
