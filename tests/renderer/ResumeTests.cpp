// What each output records of the options that made it.

#include "OutputRecord.h"
#include "RendererRun.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <regex>

using namespace quintarelo::test;

// The record's fixed form, as the framework's WAV reader, flac's metaflac and the renderer's
// reading of pictures find it.
TEST (OutputRecord, EveryOutputHoldsTheOptionsThatChangeWhatItHolds)
{
    ScratchFolder folder;
    const auto input = pathOf (writeHits (folder.get ("groove.mid"), 0, 3));
    const std::vector<std::string> options { "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", "48000", "--bits", "16", "--fixed-blocks", "--block", "64",
                                             "--gain", "-3.5", "--map", "gm", "--tail", "1.5" };

    auto toWav = options, toFlac = options;
    toWav.insert (toWav.end(), { "--picture", folder.path ("groove.png"), input, folder.path ("groove.wav") });
    toFlac.insert (toFlac.end(), { input, folder.path ("groove.flac") });
    ASSERT_EQ (runRenderer (toWav).exitStatus, 0);
    ASSERT_EQ (runRenderer (toFlac).exitStatus, 0);

    const auto expected = [] (const std::string& format) {
        return std::regex ("rate: 48000 Hz\nbits: 16\nformat: " + format
                           + "\nblocks: fixed, 64 frames\ngain: -3.5 dB\nmap: gm\ntail: 1.5 s\ninstrument: Quintarelo 1.0.0 by Quorvek, class [0-9A-F]{32}");
    };

    std::unique_ptr<juce::AudioFormatReader> wav (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (folder.get ("groove.wav")), true));
    ASSERT_NE (wav, nullptr);
    EXPECT_EQ (wav->metadataValues[juce::WavAudioFormat::riffInfoSoftware], "quintarelo-render 1.0.0");
    EXPECT_TRUE (std::regex_match (wav->metadataValues[juce::WavAudioFormat::riffInfoComment2].toStdString(), expected ("wav")))
        << wav->metadataValues[juce::WavAudioFormat::riffInfoComment2];

    const auto tags = runCommand ({ "metaflac", "--export-tags-to=-", folder.path ("groove.flac") });
    ASSERT_EQ (tags.exitStatus, 0) << tags.err;
    const std::regex flacTags ("software=quintarelo-render 1\\.0\\.0 \\(libsndfile-[0-9.]+\\)\ncomment=([\\s\\S]*)\n");
    std::smatch comment;
    ASSERT_TRUE (std::regex_match (tags.out, comment, flacTags)) << tags.out;
    EXPECT_TRUE (std::regex_match (comment[1].str(), expected ("flac"))) << comment[1];

    const auto picture = quintarelo::render::readRecord (folder.get ("groove.png"));
    ASSERT_TRUE (picture);
    EXPECT_EQ (picture->software, "quintarelo-render 1.0.0");
    EXPECT_TRUE (std::regex_match (picture->options.toStdString(), expected ("wav"))) << picture->options;
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (folder.get ("groove.png")).isValid());
}
