// The level of what the renderer writes: --gain scales every sample by the same factor, and a
// file of integer samples that clips gets a warning on stderr whose suggested gain, taken, makes
// the next render fit.

#include "RendererRun.h"

#include <gtest/gtest.h>

#include <regex>

using namespace quintarelo::test;

namespace
{
// The whole kit struck at full velocity three times at once: far past full scale.
juce::File writeCrowd (const juce::File& file)
{
    // All 36 note-ons, three for each of the 12 notes, stand at time 0 with no note-offs, so
    // nothing spreads the strikes in time.
    juce::MidiMessageSequence track;

    for (int copy = 0; copy < 3; ++copy)
        for (int note = 36; note < 48; ++note)
            track.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 127));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    return writeMidiFile (file, midi, 0);
}

RunResult render (const juce::File& input, const juce::File& output, std::vector<std::string> options)
{
    // The shared options go in front of the caller's and the two paths behind them, so the input
    // and output stay the last two arguments, in that order. --force matters to the Clipping test,
    // which renders five times to the same path.
    options.insert (options.begin(), { "--plugin", QUINTARELO_BUNDLE_PATH, "--tail", "1", "--force" });
    options.insert (options.end(), { pathOf (input), pathOf (output) });
    return runRenderer (options);
}

juce::int64 samplesBeyondFullScale (const juce::AudioBuffer<float>& audio)
{
    juce::int64 count = 0;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::abs (audio.getSample (channel, i)) > 1.0f ? 1 : 0;

    return count;
}
} // namespace

TEST (Gain, ScalesEverySampleByOneFactor)
{
    ScratchFolder folder;
    const auto input = writeHits (folder.get ("in.mid"), 0, 12);
    ASSERT_EQ (render (input, folder.get ("plain.wav"), { "--bits", "32" }).exitStatus, 0);
    ASSERT_EQ (render (input, folder.get ("quieter.wav"), { "--bits", "32", "--gain", "-6.5" }).exitStatus, 0);

    const auto plain = readWav (folder.get ("plain.wav")).audio, quieter = readWav (folder.get ("quieter.wav")).audio;
    ASSERT_EQ (quieter.getNumSamples(), plain.getNumSamples());
    // The factor is measured at a single sample, a third of the way in, which must not be zero or
    // the division gives no usable factor. -6.5 dB is a factor of about 0.473.
    const auto factor = quieter.getSample (0, plain.getNumSamples() / 3) / plain.getSample (0, plain.getNumSamples() / 3);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (factor), -6.5f, 1.0e-4f);

    int scaled = 0;

    // The comparison is exact, with no tolerance, so it also needs two separate runs of the
    // renderer to agree on every sample before the gain.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < plain.getNumSamples(); ++i)
            scaled += quieter.getSample (channel, i) == plain.getSample (channel, i) * factor ? 1 : 0;

    EXPECT_EQ (scaled, 2 * plain.getNumSamples());
}

TEST (Clipping, IsWarnedOfWithAGainThatKeepsTheNextRenderInRange)
{
    ScratchFolder folder;
    const auto input = writeCrowd (folder.get ("crowd.mid"));
    const auto output = folder.get ("crowd.wav");

    // In floating point nothing clips, and the count of samples past full scale is taken from it.
    const auto floating = render (input, output, { "--bits", "32" });
    ASSERT_EQ (floating.exitStatus, 0) << floating.err;
    EXPECT_EQ (floating.err, "");
    const auto beyond = samplesBeyondFullScale (readWav (output).audio);
    ASSERT_GT (beyond, 1000);

    for (const auto* bits : { "16", "24" })
    {
        SCOPED_TRACE (std::string (bits) + " bits");
        const auto clipped = render (input, output, { "--bits", bits });
        ASSERT_EQ (clipped.exitStatus, 0) << clipped.err;
        EXPECT_NE (clipped.out.find (" (clipped); "), std::string::npos) << clipped.out;

        const std::regex warning ("quintarelo-render: warning: " + pathOf (output) + ": ([0-9]+) samples clipped, the peak at \\+([0-9.]+) dBFS; "
                                                                                     "--gain (-[0-9.]+) keeps them in range\n");
        // The match refers into clipped.err rather than copying it, so clipped has to outlive
        // parts. The third group takes the minus sign along, so its text can go to --gain
        // unchanged.
        std::smatch parts;
        // The whole of stderr has to match, so a second line of any kind fails here.
        ASSERT_TRUE (std::regex_match (clipped.err, parts, warning)) << clipped.err;
        // The count has to be the same at 16 and 24 bits, since both are compared with the one
        // taken from the floating-point render.
        EXPECT_EQ (std::stoll (parts[1]), beyond);

        const auto fitting = render (input, output, { "--bits", bits, "--gain", parts[3] });
        ASSERT_EQ (fitting.exitStatus, 0) << fitting.err;
        EXPECT_EQ (fitting.err, "") << "with --gain " << parts[3];
        EXPECT_EQ (fitting.out.find ("clipped"), std::string::npos) << fitting.out;
    }
}
