#include "ExactTiming.h"

#include <algorithm>

namespace quintarelo::test
{
ExactFrames::ExactFrames (int division, std::vector<TempoChangeAt> tempoChanges, int rate)
    : changes (std::move (tempoChanges)), sampleRate (rate)
{
    if ((division & 0x8000) == 0)
    {
        // A tick lasts the tempo's microseconds per quarter note over the division; 120 bpm at first.
        unitsPerSecond = division * (juce::int64) 1000000;
        unitsPerTick = 500000;
    }
    else
    {
        // The high byte is minus the frame rate; 29 stands for 30 drop-frame, 30000/1001 frames
        // a second. Tempo changes do not count.
        const auto framesPerSecond = 256 - (division >> 8), ticksPerFrame = division & 0xff;
        const auto [numerator, denominator] = framesPerSecond == 29 ? std::pair { 30000, 1001 } : std::pair { framesPerSecond, 1 };
        unitsPerSecond = (juce::int64) numerator * ticksPerFrame;
        unitsPerTick = denominator;
        followsTempo = false;
    }

    // On one tick the tracks' changes apply in track order, and the last one holds.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return std::pair (a.tick, a.track) < std::pair (b.tick, b.track); });
}

ExactFrames::Time ExactFrames::timeOf (juce::int64 tick) const
{
    Time time { 0, 0 };

    // ticks × units each, a multiple of a second's worth of ticks at a time, so that no product
    // passes 64 bits.
    const auto add = [&] (juce::int64 ticks, juce::int64 units) {
        time.seconds += ticks / unitsPerSecond * units;
        const auto rest = ticks % unitsPerSecond * units;
        time.seconds += rest / unitsPerSecond;
        time.remainder += rest % unitsPerSecond;

        if (time.remainder >= unitsPerSecond)
        {
            time.remainder -= unitsPerSecond;
            ++time.seconds;
        }
    };

    juce::int64 from = 0, units = unitsPerTick;

    for (const auto& change : changes)
    {
        if (! followsTempo || change.tick >= tick)
            break;

        add (change.tick - from, units);
        from = change.tick;
        units = change.microsecondsPerQuarterNote;
    }

    add (tick - from, units);
    return time;
}

ExactFrames::Frame ExactFrames::at (juce::int64 tick) const
{
    const auto time = timeOf (tick);
    const auto scaled = time.remainder * sampleRate;
    const auto fraction = scaled % unitsPerSecond;
    return { time.seconds * sampleRate + scaled / unitsPerSecond + (2 * fraction >= unitsPerSecond ? 1 : 0), 2 * fraction == unitsPerSecond };
}

bool ExactFrames::isPastADay (juce::int64 tick) const
{
    const auto time = timeOf (tick);
    return time.seconds > 24 * 3600 || (time.seconds == 24 * 3600 && time.remainder > 0);
}

int smpteDivision (int framesPerSecond, int ticksPerFrame) { return (256 - framesPerSecond) << 8 | ticksPerFrame; }

std::vector<juce::int64> TimingCase::onsets() const
{
    const auto exact = frames();
    std::vector<juce::int64> ticks;

    for (juce::int64 tick = 0; tick <= lastTick; ++tick)
    {
        const auto isChange = std::any_of (tempoChanges.begin(), tempoChanges.end(), [tick] (const auto& c) { return c.tick == tick; });

        if (exact.at (tick).halfWay || tick % 61 == 0 || isChange)
            ticks.push_back (tick);
    }

    return ticks;
}

juce::MemoryBlock TimingCase::file() const
{
    struct Event
    {
        juce::int64 tick;
        Bytes bytes;
    };

    std::vector<std::vector<Event>> tracks (2);

    for (const auto& change : tempoChanges)
    {
        const auto us = change.microsecondsPerQuarterNote;
        tracks[(size_t) change.track].push_back ({ change.tick, { 0xff, 0x51, 0x03, (juce::uint8) (us >> 16), (juce::uint8) (us >> 8), (juce::uint8) us } });
    }

    const auto ticks = onsets();

    for (size_t i = 0; i < ticks.size(); ++i)
        tracks[1].push_back ({ ticks[i], { 0x99, (juce::uint8) (36 + i % 12), 100 } });

    std::vector<Bytes> trackBytes;

    for (auto& events : tracks)
    {
        std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
        events.push_back ({ std::max (lastTick, events.empty() ? 0 : events.back().tick), { 0xff, 0x2f, 0x00 } });

        auto& bytes = trackBytes.emplace_back();
        juce::int64 previous = 0;

        for (const auto& event : events)
        {
            const auto delta = variableLength ((juce::uint32) (event.tick - previous));
            bytes.insert (bytes.end(), delta.begin(), delta.end());
            bytes.insert (bytes.end(), event.bytes.begin(), event.bytes.end());
            previous = event.tick;
        }
    }

    return rawMidiFile (1, division, trackBytes);
}

// Each tick case was chosen for its ties: at its rate and division, a time half-way between two
// frames recurs after the changes, and JUCE's timing in doubles puts most of them a frame early.
std::vector<TimingCase> timingCases()
{
    const auto smpte = [] (const char* name, int framesPerSecond, int ticksPerFrame, int sampleRate) {
        // Tempo changes, which time code ignores.
        return TimingCase { name, sampleRate, smpteDivision (framesPerSecond, ticksPerFrame), { { 7, 250000 }, { 100, 1000000, 1 } }, 3000 };
    };

    return {
        { "Ticks44100Hz", 44100, 192, { { 0, 500000 }, { 614, 480000 }, { 816, 480000, 1 }, { 816, 750000 }, { 833, 750000 }, { 833, 600000 }, { 926, 400000, 1 } }, 2926 },
        { "Ticks48000HzFrom120Bpm", 48000, 96, { { 39, 625000 }, { 960, 531250 }, { 960, 400000 }, { 1047, 562500, 1 }, { 1047, 333333 }, { 1680, 531250 } }, 3680 },
        { "Ticks96000Hz", 96000, 192, { { 0, 500000 }, { 34, 437500 }, { 955, 437500 }, { 955, 312500, 1 }, { 970, 750000 }, { 970, 576000 }, { 975, 437500 } }, 2975 },
        { "Ticks22050HzFrom120Bpm", 22050, 96, { { 74, 576000 }, { 175, 333333 }, { 175, 520000 }, { 190, 576000, 1 }, { 190, 468750 }, { 804, 360000 } }, 2804 },
        { "Ticks8000Hz", 8000, 480, { { 0, 500000 }, { 303, 360000 }, { 365, 640000 }, { 365, 625000 }, { 787, 520000, 1 }, { 787, 520000 }, { 793, 520000 } }, 2793 },
        smpte ("Smpte24At96000Hz", 24, 64, 96000),
        smpte ("Smpte25At22050Hz", 25, 40, 22050),
        smpte ("Smpte29DropFrameAt48000Hz", 29, 80, 48000),
        smpte ("Smpte30At44100Hz", 30, 4, 44100),
    };
}
} // namespace quintarelo::test
