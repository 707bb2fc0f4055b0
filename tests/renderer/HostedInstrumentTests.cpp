// The renderer as a host of another instrument: the fixture bundle that records what reaches it
// shows every event a MIDI file holds arriving as a VST 3 event: at the start of a block that
// begins on its frame, or with --fixed-blocks in the block it falls in and at its offset there,
// in blocks of the size asked for. The frames are worked out here from the ticks, the tempo
// changes and the rate, exactly in integers, not by the renderer's schedule.

#include "EventRecording.h"
#include "RawMidi.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

using namespace quintarelo::test;

namespace
{
constexpr int ticksPerQuarterNote = 24000; // one tick a frame at 120 bpm and 48 kHz
constexpr juce::int64 defaultMicrosecondsPerQuarterNote = 500000;

// What the plug-in must be handed for a message: MIDI channels count from 0, velocities and
// pressures are the MIDI value over 127.
struct Delivered
{
    std::string kind;
    int channel = 0, pitch = 0, value = 0;
    Bytes sysex;
};

Delivered noteOn (int channel, int pitch, int velocity) { return { "noteOn", channel, pitch, velocity, {} }; }
Delivered noteOff (int channel, int pitch, int velocity) { return { "noteOff", channel, pitch, velocity, {} }; }
Delivered pressure (int channel, int pitch, int value) { return { "polyPressure", channel, pitch, value, {} }; }

// One event of a track, in file order, and what of it reaches the plug-in, if anything.
struct Row
{
    int track;
    juce::uint32 tick;
    Bytes bytes; // as the track holds them, running status included
    std::optional<Delivered> delivered;
    juce::int64 microsecondsPerQuarterNote = 0; // of a tempo change
};

Row tempoChange (juce::uint32 tick, juce::int64 microseconds)
{
    return { 0, tick, { 0xff, 0x51, 0x03, (juce::uint8) (microseconds >> 16), (juce::uint8) (microseconds >> 8), (juce::uint8) microseconds }, {}, microseconds };
}

// A SysEx, handed to a plug-in whole.
Row sysex (int track, juce::uint32 tick, const Bytes& payload)
{
    Bytes whole { 0xf0 };
    whole.insert (whole.end(), payload.begin(), payload.end());
    whole.push_back (0xf7);
    return { track, tick, sysexInTrack (payload), Delivered { "sysex", 0, 0, 0, whole } };
}

struct Score
{
    std::vector<Row> rows;
    std::vector<juce::uint32> trackEnds; // the tick of each track's end-of-track event
};

// Two tracks; 120 bpm, 80 bpm from tick 48000 (1 s), 150 bpm from tick 80000 (2 s). At 48 kHz
// the events before the first change fall on either side of the edges of blocks of 64, 512,
// 1000 and 4096 frames. Running status covers a note-off as a note-on of velocity 0, a
// polyphonic pressure and a channel pressure. Within a track a tick's events keep their order;
// at the same frame the first track's come first.
Score twoTrackScore (juce::uint32 firstTrackEnd)
{
    // clang-format off
    return { {
        tempoChange (0, 500000),
        { 0, 0,     { 0xff, 0x03, 0x03, 'k', 'i', 't' }, {} },
        { 0, 0,     { 0x90, 36, 100 },  noteOn (0, 36, 100) },
        { 0, 63,    { 0x99, 38, 127 },  noteOn (9, 38, 127) },
        { 0, 64,    { 38, 0 },          noteOff (9, 38, 0) },
        { 0, 511,   { 0xb9, 7, 100 },   {} },
        { 0, 511,   { 0x89, 42, 64 },   noteOff (9, 42, 64) },
        { 0, 512,   { 0xa9, 42, 80 },   pressure (9, 42, 80) },
        { 0, 999,   { 42, 1 },          pressure (9, 42, 1) },
        { 0, 999,   { 0xe9, 0x00, 0x40 }, {} },
        { 0, 1000,  { 0xc5, 16 },       {} },
        { 0, 1000,  { 0x95, 48, 1 },    noteOn (5, 48, 1) },
        { 0, 4095,  { 0xd5, 64 },       {} },
        { 0, 4095,  { 60 },             {} },
        sysex (0, 4096, { 0x7e, 0x7f, 0x09, 0x01 }),
        { 0, 24000, { 0x85, 48, 127 },  noteOff (5, 48, 127) },
        tempoChange (48000, 750000),
        { 0, 48000, { 0x90, 60, 80 },   noteOn (0, 60, 80) },
        { 0, 48002, { 0x80, 60, 0 },    noteOff (0, 60, 0) },
        tempoChange (80000, 400000),

        { 1, 0,     { 0x9f, 46, 120 },  noteOn (15, 46, 120) },
        { 1, 64,    { 0x8f, 46, 0 },    noteOff (15, 46, 0) },
        { 1, 512,   { 0x9a, 40, 70 },   noteOn (10, 40, 70) },
        sysex (1, 4096, sysexPayload (300)),
        { 1, 4096,  { 0xba, 64, 127 },  {} },
        { 1, 50000, { 0x9b, 49, 112 },  noteOn (11, 49, 112) },
        { 1, 50000, { 0xab, 49, 127 },  pressure (11, 49, 127) },
        sysex (1, 80000, sysexPayload (65527)), // the longest the renderer delivers
        { 1, 80001, { 0x8b, 49, 64 },   noteOff (11, 49, 64) },
        { 1, 90000, { 0xa3, 64, 127 },  pressure (3, 64, 127) },
        { 1, 90000, { 0x83, 64, 85 },   noteOff (3, 64, 85) },
    }, { firstTrackEnd, 90000 } };
    // clang-format on
}

// Another file for the same instance: one track, the default tempo, three events.
Score shortScore()
{
    return { { { 0, 10, { 0x92, 50, 90 }, noteOn (2, 50, 90) },
               { 0, 700, { 0xb2, 1, 20 }, {} },
               { 0, 2001, { 0x82, 50, 30 }, noteOff (2, 50, 30) } },
             { 3000 } };
}

juce::MemoryBlock midiFileOf (const Score& score)
{
    std::vector<Bytes> tracks (score.trackEnds.size());
    std::vector<juce::uint32> lastTicks (tracks.size(), 0);

    const auto append = [&] (int track, juce::uint32 tick, const Bytes& bytes) {
        EXPECT_GE (tick, lastTicks[(size_t) track]) << "a score lists each track's events in time order";
        const auto delta = variableLength (tick - lastTicks[(size_t) track]);
        auto& data = tracks[(size_t) track];
        data.insert (data.end(), delta.begin(), delta.end());
        data.insert (data.end(), bytes.begin(), bytes.end());
        lastTicks[(size_t) track] = tick;
    };

    for (const auto& row : score.rows)
        append (row.track, row.tick, row.bytes);

    for (size_t t = 0; t < tracks.size(); ++t)
        append ((int) t, score.trackEnds[t], { 0xff, 0x2f, 0x00 });

    return rawMidiFile (tracks.size() == 1 ? 0 : 1, ticksPerQuarterNote, tracks);
}

// The frame nearest the tick's time: each tempo's stretch before it in microseconds × ticks,
// summed exactly. A tick exactly between two frames would make the case depend on rounding.
juce::int64 frameOf (juce::uint32 tick, int sampleRate, const Score& score)
{
    juce::int64 microsecondTicks = 0, tempo = defaultMicrosecondsPerQuarterNote;
    juce::uint32 from = 0;

    for (const auto& row : score.rows)
    {
        if (row.microsecondsPerQuarterNote == 0 || row.tick >= tick)
            continue;

        microsecondTicks += (row.tick - from) * tempo;
        from = row.tick;
        tempo = row.microsecondsPerQuarterNote;
    }

    microsecondTicks += (tick - from) * tempo;
    const auto numerator = microsecondTicks * sampleRate;
    const juce::int64 denominator = 1000000LL * ticksPerQuarterNote;
    EXPECT_NE (2 * (numerator % denominator), denominator) << "tick " << tick << " falls halfway between two frames at " << sampleRate << " Hz";
    return (2 * numerator + denominator) / (2 * denominator);
}

// A render plays up to the last event of any kind and the tail after it, and at least to the
// frame after the last MIDI message.
juce::int64 framesToRender (const Score& score, int sampleRate, double tailSeconds)
{
    juce::int64 lastEvent = 0, lastMessage = 0;

    for (const auto tick : score.trackEnds)
        lastEvent = std::max (lastEvent, frameOf (tick, sampleRate, score));

    for (const auto& row : score.rows)
        if (row.bytes[0] != 0xff)
            lastMessage = std::max (lastMessage, frameOf (row.tick, sampleRate, score));

    return std::max (lastEvent + std::llround (tailSeconds * sampleRate), lastMessage + 1);
}

//==============================================================================
std::string hex (Bytes::const_iterator begin, Bytes::const_iterator end)
{
    std::string text;

    for (auto byte = begin; byte != end; ++byte)
        text += juce::String::toHexString (*byte).paddedLeft ('0', 2).toStdString();

    return text;
}

// A long SysEx by its length, ends and hash, so that a wrong one does not drown the report.
std::string describeSysex (const Bytes& bytes)
{
    if (bytes.size() <= 16)
        return hex (bytes.begin(), bytes.end());

    juce::uint32 hash = 2166136261u; // FNV-1a

    for (const auto byte : bytes)
        hash = (hash ^ byte) * 16777619u;

    return std::to_string (bytes.size()) + " bytes " + hex (bytes.begin(), bytes.begin() + 8) + "…" + hex (bytes.end() - 4, bytes.end())
           + " hash " + juce::String::toHexString ((int) hash).toStdString();
}

// Velocities and pressures on the MIDI scale, to within the rounding of a float.
std::string describe (int block, int offset, const RecordedEvent& event)
{
    auto text = "block " + std::to_string (block) + " at " + std::to_string (offset) + ": " + event.kind + " bus "
                + std::to_string (event.bus);

    if (event.kind == "sysex")
        return text + " " + describeSysex (event.bytes);

    text += " channel " + std::to_string (event.channel) + " pitch " + std::to_string (event.pitch) + " value "
            + juce::String (event.value * 127.0f, 3).toStdString() + "/127 id " + std::to_string (event.noteId);

    if (event.kind != "polyPressure")
        text += " tuning " + juce::String (event.tuning, 3).toStdString();

    if (event.kind == "noteOn")
        text += " length " + std::to_string (event.length);

    return text;
}

struct RenderSettings
{
    int sampleRate, blockSize;
    double tailSeconds;
    bool fixedBlocks; // blocks of blockSize, or blocks that also end before every MIDI message
};

// Where each block of the render starts: every blockSize frames with fixed blocks; otherwise also
// at every frame that has a MIDI message, delivered or not, each block at most blockSize long.
std::vector<juce::int64> blockStarts (const Score& score, const RenderSettings& settings, juce::int64 totalFrames)
{
    std::set<juce::int64> messageFrames;

    for (const auto& row : score.rows)
        if (row.bytes[0] != 0xff && ! settings.fixedBlocks)
            messageFrames.insert (frameOf (row.tick, settings.sampleRate, score));

    std::vector<juce::int64> starts;

    for (juce::int64 start = 0; start < totalFrames;)
    {
        starts.push_back (start);
        auto end = start + settings.blockSize;

        if (const auto next = messageFrames.upper_bound (start); next != messageFrames.end())
            end = std::min (end, *next);

        start = end;
    }

    return starts;
}

std::vector<std::string> expectedDeliveries (const Score& score, const RenderSettings& settings, const std::vector<juce::int64>& starts)
{
    struct Due
    {
        juce::int64 frame;
        int track;
        const Delivered* delivered;
    };

    std::vector<Due> due;

    for (const auto& row : score.rows)
        if (row.delivered)
            due.push_back ({ frameOf (row.tick, settings.sampleRate, score), row.track, &*row.delivered });

    std::stable_sort (due.begin(), due.end(), [] (const Due& a, const Due& b) { return std::tie (a.frame, a.track) < std::tie (b.frame, b.track); });

    std::vector<std::string> expected;

    for (const auto& [frame, track, delivered] : due)
    {
        RecordedEvent event;
        event.kind = delivered->kind;
        event.channel = delivered->channel;
        event.pitch = delivered->pitch;
        event.value = (float) delivered->value / 127.0f;
        event.noteId = -1; // a MIDI file names no notes
        event.bytes = delivered->sysex;

        const auto block = std::upper_bound (starts.begin(), starts.end(), frame) - starts.begin() - 1;
        expected.push_back (describe ((int) block, (int) (frame - starts[(size_t) block]), event));
    }

    return expected;
}

std::vector<std::string> deliveries (const std::vector<RecordedBlock>& blocks)
{
    std::vector<std::string> delivered;

    for (size_t b = 0; b < blocks.size(); ++b)
        for (const auto& event : blocks[b].events)
            delivered.push_back (describe ((int) b, event.offset, event));

    return delivered;
}

// Block sizes in runs, "512 ×218, 384 ×1", so that a render of many blocks reads at a glance.
std::string describeSizes (const std::vector<int>& sizes)
{
    std::string text;

    for (size_t i = 0; i < sizes.size();)
    {
        auto end = i;

        while (end < sizes.size() && sizes[end] == sizes[i])
            ++end;

        text += (text.empty() ? "" : ", ") + std::to_string (sizes[i]) + " ×" + std::to_string (end - i);
        i = end;
    }

    return text;
}

std::vector<int> sizesOf (const std::vector<juce::int64>& starts, juce::int64 totalFrames)
{
    std::vector<int> sizes;

    for (size_t b = 0; b < starts.size(); ++b)
        sizes.push_back ((int) ((b + 1 < starts.size() ? starts[b + 1] : totalFrames) - starts[b]));

    return sizes;
}

// One file's blocks against its score: their sizes and every event's block, offset and value.
void expectBlocks (const std::vector<RecordedBlock>& blocks, const Score& score, const RenderSettings& settings)
{
    std::vector<int> sizes;
    size_t unusualOutputs = 0;

    for (const auto& block : blocks)
    {
        sizes.push_back (block.numSamples);
        unusualOutputs += block.numOutputs != 1 || block.outputChannels != 2 ? 1 : 0;
    }

    const auto totalFrames = framesToRender (score, settings.sampleRate, settings.tailSeconds);
    const auto starts = blockStarts (score, settings, totalFrames);
    EXPECT_EQ (describeSizes (sizes), describeSizes (sizesOf (starts, totalFrames)));
    EXPECT_EQ (unusualOutputs, 0u) << "blocks without one output of two channels";
    EXPECT_EQ (deliveries (blocks), expectedDeliveries (score, settings, starts));
}

// Plays the scores through the recorder, one file alone or a batch of them on one job, and
// returns what its one instance recorded.
InstanceRecording playThroughTheRecorder (const std::vector<Score>& scores, const RenderSettings& settings)
{
    ScratchFolder folder;
    std::vector<std::string> arguments { "--plugin", QUINTARELO_EVENT_RECORDER_BUNDLE, "--rate", std::to_string (settings.sampleRate), "--block",
                                         std::to_string (settings.blockSize), "--tail", juce::String (settings.tailSeconds).toStdString(), "--bits", "16" };

    if (settings.fixedBlocks)
        arguments.push_back ("--fixed-blocks");

    for (size_t i = 0; i < scores.size(); ++i)
        arguments.push_back (pathOf (writeFile (folder.get ("score" + juce::String (i + 1) + ".mid"), midiFileOf (scores[i]))));

    if (scores.size() == 1)
        arguments.push_back (folder.path ("score1.wav"));
    else
        arguments.insert (arguments.end(), { "--jobs", "1", "--out-dir", pathOf (folder.getFolder()) });

    const auto run = runRenderer (arguments, { "QUINTARELO_EVENT_RECORDING=" + folder.path ("recording.txt") });
    EXPECT_EQ (run.exitStatus, 0) << "signal " << run.signal << ": " << run.err;

    const auto recording = readEventRecording (folder.get ("recording.txt"));
    EXPECT_EQ (recording.size(), 1u) << "instances made";
    return recording.size() == 1 ? recording.begin()->second : InstanceRecording {};
}

// The instance set up for the render, activated, and deactivated and activated again between
// files; then each file's blocks. What comes after the last block is left open.
void expectPlayed (const InstanceRecording& instance, const std::vector<Score>& scores, const RenderSettings& settings)
{
    std::vector<std::string> calls { "initialize",
                                     "activateBus audio output 0 on",
                                     "activateBus event input 0 on",
                                     "setupProcessing offline sample32 " + std::to_string (settings.blockSize) + " " + std::to_string (settings.sampleRate),
                                     "setActive on",
                                     "setProcessing on",
                                     "process" };

    for (size_t i = 1; i < scores.size(); ++i)
        calls.insert (calls.end(), { "setProcessing off", "setActive off", "setActive on", "setProcessing on", "process" });

    const auto numCalls = std::min (calls.size(), instance.calls.size());
    EXPECT_EQ (std::vector<std::string> (instance.calls.begin(), instance.calls.begin() + (ptrdiff_t) numCalls), calls);
    ASSERT_EQ (instance.runs.size(), scores.size()) << "runs of blocks";

    for (size_t i = 0; i < scores.size(); ++i)
    {
        SCOPED_TRACE ("file " + std::to_string (i + 1));
        expectBlocks (instance.runs[i], scores[i], settings);
    }
}

//==============================================================================
struct HostCase
{
    RenderSettings settings;
    juce::uint32 firstTrackEnd; // 90000 makes the last events' frame the render's last
};

void PrintTo (const HostCase& c, std::ostream* os)
{
    *os << c.settings.sampleRate << " Hz, " << (c.settings.fixedBlocks ? "fixed blocks of " : "blocks of at most ") << c.settings.blockSize
        << ", tail " << c.settings.tailSeconds << " s, first track ends at tick " << c.firstTrackEnd;
}

class EventsReachAnotherInstrument : public ::testing::TestWithParam<HostCase>
{
};

TEST_P (EventsReachAnotherInstrument, AsTheFileHoldsThemInTheBlocksTheyFallIn)
{
    const auto& [settings, firstTrackEnd] = GetParam();
    const std::vector<Score> scores { twoTrackScore (firstTrackEnd) };
    expectPlayed (playThroughTheRecorder (scores, settings), scores, settings);
}

// Each case with fixed blocks and with blocks that end at the events.
std::vector<HostCase> hostCases()
{
    std::vector<HostCase> cases;

    for (const bool fixedBlocks : { true, false })
        for (const auto& [sampleRate, blockSize, tailSeconds, firstTrackEnd] : { std::tuple { 48000, 1, 0.0, 100000u },
                                                                                 std::tuple { 48000, 64, 0.0, 90000u },
                                                                                 std::tuple { 48000, 512, 0.5, 90000u },
                                                                                 std::tuple { 48000, 1000, 0.0, 100000u },
                                                                                 std::tuple { 44100, 1000, 0.0, 90000u },
                                                                                 std::tuple { 44100, 4096, 0.25, 100000u },
                                                                                 std::tuple { 96000, 4096, 0.0, 90000u } })
            cases.push_back ({ { sampleRate, blockSize, tailSeconds, fixedBlocks }, firstTrackEnd });

    return cases;
}

INSTANTIATE_TEST_SUITE_P (Blocks,
                          EventsReachAnotherInstrument,
                          ::testing::ValuesIn (hostCases()),
                          [] (const auto& test) {
                              const auto& s = test.param.settings;
                              return std::string (s.fixedBlocks ? "Fixed" : "AtEvents") + std::to_string (s.sampleRate) + "Hz_"
                                     + std::to_string (s.blockSize) + "_tail" + std::to_string (std::lround (s.tailSeconds * 1000)) + "ms_end"
                                     + std::to_string (test.param.firstTrackEnd);
                          });

// A batch plays its files one after another on one instance, deactivated and activated again
// between them; each file's events count from its own first block.
TEST (EventsReachAnotherInstrumentInABatch, FromEachFileOnBlocksOfItsOwn)
{
    const RenderSettings settings { 44100, 512, 0.1, false };
    const std::vector<Score> scores { twoTrackScore (100000), shortScore() };
    expectPlayed (playThroughTheRecorder (scores, settings), scores, settings);
}
} // namespace
