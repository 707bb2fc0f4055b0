// MIDI files cut short or scrambled: the renderer either plays them or refuses them with one
// line, and never crashes or leaves a file behind. The scrambled files keep a sound chunk frame
// around mangled events, so that most of them reach JUCE's reader rather than the header checks.

#include "JuceMidiReading.h"
#include "MidiFileCases.h"
#include "MidiSchedule.h"
#include "RenderFailure.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <regex>

using namespace quintarelo::render;
using namespace quintarelo::test;

namespace
{
constexpr int renderRate = 8000;

struct Outcome
{
    bool refused = false;
    std::string message;
    juce::int64 lastEventFrame = 0;
};

// What the renderer's own MIDI loading makes of the file, in-process; when it plays, it plays
// what JUCE's reader makes of the plain file.
Outcome load (const juce::File& file, const juce::MemoryBlock& plain)
{
    try
    {
        const MidiSchedule schedule (file, renderRate);
        const auto events = schedule.readAll();
        EXPECT_TRUE (playsAsJuceReads (schedule, plain, renderRate));
        EXPECT_TRUE (std::is_sorted (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.frame < b.frame; }));

        for (const auto& event : events)
            EXPECT_TRUE (event.frame >= 0 && event.frame <= schedule.lastEventFrame);

        EXPECT_LE (schedule.lastEventFrame, (juce::int64) (24 * 3600 * renderRate));
        return { false, {}, schedule.lastEventFrame };
    }
    catch (const RenderFailure& failure)
    {
        EXPECT_EQ (failure.exitStatus, 1);
        return { true, failure.what(), 0 };
    }
}

void expectRefusedWithoutAFile (const ScratchFolder& folder, const juce::File& input, const std::string& message)
{
    const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, pathOf (input), folder.path ("out.wav") });

    EXPECT_EQ (run.signal, 0);
    EXPECT_EQ (run.exitStatus, 1);
    EXPECT_EQ (run.err, "quintarelo-render: " + message + "\n");
    EXPECT_EQ (namesIn (folder.getFolder()), std::vector<std::string> { input.getFileName().toStdString() });
}

// The scrambled file with a plain header, which JUCE's reader takes where the renderer does: the
// damaged header may say format 0 over both tracks, or count only the first.
juce::MemoryBlock asJuceReadsIt (const juce::MemoryBlock& scrambled, std::vector<Bytes> tracks)
{
    const auto* header = static_cast<const juce::uint8*> (scrambled.getData()) + 8;
    tracks.resize (std::min<size_t> (tracks.size(), juce::ByteOrder::bigEndianShort (header + 2)));
    return rawMidiFile (1, juce::ByteOrder::bigEndianShort (header + 4), tracks);
}

// The track and the byte offset in the file where the renderer refuses a track that JUCE's reader
// ends without a word: at a delta time longer than 4 bytes, or a data byte with no status byte.
std::optional<std::pair<size_t, size_t>> whereJuceEndsATrack (const std::string& refusal)
{
    static const std::regex fault ("track ([0-9]+) at byte offset ([0-9]+): (a delta time longer than 4 bytes|a data byte with no status byte before it)$");

    if (std::smatch match; std::regex_search (refusal, match, fault))
        return std::pair { std::stoul (match[1]) - 1, std::stoul (match[2]) };

    return std::nullopt;
}

// Where a track's events start in a file that rawMidiFile made of the tracks.
size_t eventsOffset (const std::vector<Bytes>& tracks, size_t track)
{
    size_t offset = 14 + 8;

    for (size_t t = 0; t < track; ++t)
        offset += tracks[t].size() + 8;

    return offset;
}

// One random change to a track: bytes overwritten, inserted or removed, with a bias towards
// status bytes and the largest values, where the reader has decisions to make.
void mutate (Bytes& track, juce::Random& random)
{
    const auto anyByte = [&random] {
        static const juce::uint8 interesting[] = { 0x00, 0x7f, 0x80, 0x90, 0x99, 0xf0, 0xf7, 0xff, 0x51, 0x2f };
        return random.nextBool() ? interesting[random.nextInt ((int) std::size (interesting))] : (juce::uint8) random.nextInt (256);
    };

    const int at = track.empty() ? 0 : random.nextInt ((int) track.size());

    switch (random.nextInt (3))
    {
        case 0:
            if (! track.empty())
                track[(size_t) at] = anyByte();
            break;
        case 1: track.insert (track.begin() + at, anyByte()); break;
        default: track.erase (track.begin() + at, track.begin() + std::min<int> ((int) track.size(), at + 1 + random.nextInt (4))); break;
    }
}
} // namespace

TEST (MalformedMidi, TheSeedFilePlays)
{
    ScratchFolder folder;
    const auto seed = rawMidiFile (1, 480, everyKindOfEventTracks());
    const auto outcome = load (writeFile (folder.get ("seed.mid"), seed), seed);

    EXPECT_FALSE (outcome.refused) << outcome.message;
    EXPECT_EQ (outcome.lastEventFrame, 9600); // 480 ticks at 120 bpm, then 336 at 60 bpm: 1.2 s
}

TEST (MalformedMidi, EveryTruncationIsRefusedWithOneLineAndNoFile)
{
    const auto whole = rawMidiFile (1, 480, everyKindOfEventTracks());

    for (size_t size = 0; size < whole.getSize(); ++size)
    {
        SCOPED_TRACE ("first " + std::to_string (size) + " bytes");
        ScratchFolder folder;
        const juce::MemoryBlock cut (whole.getData(), size);
        const auto input = writeFile (folder.get ("cut.mid"), cut);
        const auto outcome = load (input, cut);

        ASSERT_TRUE (outcome.refused);
        expectRefusedWithoutAFile (folder, input, outcome.message);
    }
}

TEST (MalformedMidi, ScrambledFilesArePlayedOrRefusedAsTheRendererLoadsThem)
{
    constexpr int numFiles = 10000;
    constexpr int numRunsOfEachOutcome = 20;
    juce::Random random (20261221);
    ScratchFolder folder;
    int numRefused = 0, numPlayed = 0, numPlayedOnceCut = 0, numRefusedRuns = 0, numPlayedRuns = 0;

    for (int i = 0; i < numFiles; ++i)
    {
        SCOPED_TRACE ("scrambled file " + std::to_string (i));
        auto tracks = everyKindOfEventTracks();

        for (int m = 1 + random.nextInt (8); --m >= 0;)
            mutate (tracks[(size_t) random.nextInt ((int) tracks.size())], random);

        // A few keep a damaged header too, so the header checks see random values.
        std::optional<std::pair<int, juce::uint8>> headerDamage;

        if (random.nextInt (10) == 0)
        {
            const auto value = (juce::uint8) random.nextInt (256);
            headerDamage = { 8 + random.nextInt (6), value };
        }

        const auto fileOf = [&headerDamage] (const std::vector<Bytes>& fileTracks) {
            auto file = rawMidiFile (1, 480, fileTracks);

            if (headerDamage)
                static_cast<juce::uint8*> (file.getData())[headerDamage->first] = headerDamage->second;

            return file;
        };

        const auto bytes = fileOf (tracks);
        const auto plain = asJuceReadsIt (bytes, tracks);
        const auto input = writeFile (folder.get ("scrambled.mid"), bytes);
        const auto outcome = load (input, plain);
        (outcome.refused ? numRefused : numPlayed)++;

        // Cut where the renderer refuses it, each track that JUCE's reader ends there without a
        // word, the file plays as JUCE reads the whole of it.
        auto cutTracks = tracks;

        for (auto fault = whereJuceEndsATrack (outcome.message); fault;)
        {
            const auto [track, offset] = *fault;
            const auto start = eventsOffset (cutTracks, track);
            ASSERT_TRUE (offset >= start && offset < start + cutTracks[track].size()) << "offset " << offset << " in " << cutTracks[track].size() << " bytes at " << start;
            cutTracks[track].resize (offset - start);
            const auto cut = load (writeFile (folder.get ("cut.mid"), fileOf (cutTracks)), plain);
            fault = cut.refused ? whereJuceEndsATrack (cut.message) : std::nullopt;
            numPlayedOnceCut += cut.refused ? 0 : 1;
        }

        folder.get ("cut.mid").deleteFile();

        // The real program agrees with its in-process loading on a sample of both outcomes.
        if (outcome.refused && numRefusedRuns < numRunsOfEachOutcome)
        {
            ++numRefusedRuns;
            expectRefusedWithoutAFile (folder, input, outcome.message);
        }
        else if (! outcome.refused && numPlayedRuns < numRunsOfEachOutcome && outcome.lastEventFrame <= 10 * (juce::int64) renderRate)
        {
            ++numPlayedRuns;
            const auto run = runRenderer ({ "--plugin", QUINTARELO_BUNDLE_PATH, "--rate", "8000", "--tail", "0",
                                            pathOf (input), folder.path ("out.wav") });
            EXPECT_EQ (run.exitStatus, 0) << run.err;

            // One frame more when the last event is played rather than a meta event.
            const auto numFrames = readWav (folder.get ("out.wav")).audio.getNumSamples();
            EXPECT_TRUE (numFrames == outcome.lastEventFrame || numFrames == outcome.lastEventFrame + 1) << numFrames;
            folder.get ("out.wav").deleteFile();
        }

        if (HasFailure())
            break;
    }

    std::cout << numPlayed << " scrambled files played, " << numRefused << " refused, of which " << numPlayedOnceCut
              << " played once cut at their faults" << std::endl;
    EXPECT_EQ (numRefusedRuns, numRunsOfEachOutcome);
    EXPECT_EQ (numPlayedRuns, numRunsOfEachOutcome);
}
