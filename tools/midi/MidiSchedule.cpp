#include "MidiSchedule.h"

#include "RenderFailure.h"
#include "WholeInput.h"

#include <algorithm>

namespace quintarelo::render
{
namespace
{
// MIDI files run to kilobytes, rarely a few megabytes. Reading stops past this, so that a huge
// file or an endless device is refused instead of exhausting memory.
constexpr size_t largestMidiFileBytes = 16 * 1024 * 1024;

// Longer renders are refused rather than left to fill the disk; this also keeps every frame
// number far inside 64 bits.
constexpr juce::int64 longestRenderSeconds = 24 * 60 * 60;

// A block's MIDI buffer keeps each event's size, with its 6-byte header, in 16 bits: it refuses a
// message of more than 65535 bytes, and one of 65530 to 65535 corrupts it as soon as another event
// is added after it.
constexpr int longestSysexBytes = 65535 - 6;

const juce::MemoryBlock& refusedIfLargerThanAMidiFile (const juce::MemoryBlock& bytes, const juce::String& name)
{
    if (bytes.getSize() > largestMidiFileBytes)
        throw RenderFailure (name + ": larger than 16 MB, too large for a MIDI file");

    return bytes;
}

// Whether a variable-length quantity takes more than the 4 bytes the format allows: one that is
// only cut off by the end of its track has fewer.
bool isLongerThanFourBytes (const juce::uint8* data, int available)
{
    return available >= 4 && std::all_of (data, data + 4, [] (auto byte) { return (byte & 0x80) != 0; });
}

// One track's events in file order, read as JUCE reads them: running status, kept across
// meta events and SysEx, and the track ends at the first delta time or message cut off by its
// end. What no file may hold, and JUCE would read on from somewhere, ends it with a
// fault. Each message is made anew: JUCE's move assignment of a message would lose the
// storage of a long one it replaces.
class TrackEvents
{
public:
    TrackEvents (const juce::uint8* fileData, TrackChunk chunk)
        : file (fileData), data (fileData + chunk.offset), size (chunk.size) {}

    std::optional<juce::MidiMessage> next()
    {
        if (size <= 0)
            return {};

        if (isLongerThanFourBytes (data, size))
            return refuse ("a delta time longer than 4 bytes", data);

        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);

        if (! delay.isValid())
            return stop();

        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        time += delay.value;

        if (size <= 0)
            return stop();

        if (*data < 0x80 && lastStatusByte == 0)
            return refuse ("a data byte with no status byte before it", data);

        if (*data == 0xf0 && isLongerThanFourBytes (data + 1, size - 1))
            return refuse ("a SysEx length longer than 4 bytes", data + 1);

        if (*data == 0xff && isLongerThanFourBytes (data + 2, size - 2))
            return refuse ("a meta event length longer than 4 bytes", data + 2);

        int messageSize = 0;
        std::optional<juce::MidiMessage> message (std::in_place, data, size, messageSize, lastStatusByte, time);

        if (messageSize <= 0)
            return stop();

        data += messageSize;
        size -= messageSize;

        if (const auto firstByte = *message->getRawData(); (firstByte & 0xf0) != 0xf0)
            lastStatusByte = firstByte;

        return message;
    }

    // Why the track ended early and at which byte of the file, or null.
    const char* fault = nullptr;
    size_t faultOffset = 0;

private:
    std::optional<juce::MidiMessage> stop()
    {
        size = 0;
        return {};
    }

    std::optional<juce::MidiMessage> refuse (const char* what, const juce::uint8* at)
    {
        fault = what;
        faultOffset = (size_t) (at - file);
        return stop();
    }

    const juce::uint8* file;
    const juce::uint8* data;
    int size;
    double time = 0.0;
    juce::uint8 lastStatusByte = 0;
};

// Times are counted exactly, in units of which a second holds a whole number: with a division in
// ticks per quarter note, a tick lasts the tempo's microseconds per quarter note in units of
// 1 / (division × 10⁶) s; with an SMPTE division, a frame rate's denominator in units of
// 1 / (its numerator × ticks per frame) s. A file of 16 MB holds ticks below 2⁵¹, a tick lasts
// below 2²⁴ units, and the frame rate is below 2¹⁹, so a time, and a time times the rate, fit in
// 128 bits, which GCC and Clang have as an extension.
__extension__ typedef unsigned __int128 ExactTime;

constexpr juce::int64 defaultMicrosecondsPerQuarterNote = 500000; // 120 bpm

struct TimeBase
{
    juce::int64 unitsPerSecond;
    juce::int64 unitsPerTick; // until a tempo change, or for good
    bool followsTempo;
};

TimeBase timeBaseOf (short timeFormat)
{
    if (timeFormat >= 0)
        return { timeFormat * (juce::int64) 1000000, defaultMicrosecondsPerQuarterNote, true };

    const juce::int64 framesPerSecond = -(timeFormat >> 8), ticksPerFrame = timeFormat & 0xff;

    // -29 is 30 drop-frame, whose frame numbers skip some: its frames come 30000/1001 a second.
    if (framesPerSecond == 29)
        return { 30000 * ticksPerFrame, 1001, false };

    return { framesPerSecond * ticksPerFrame, 1, false };
}

// The exact times of ticks that never decrease, and the frames nearest them.
class TempoCursor
{
public:
    TempoCursor (const std::vector<MidiSchedule::TempoChange>& changes, short timeFormat, int rate)
        : map (changes), base (timeBaseOf (timeFormat)), sampleRate ((ExactTime) rate), unitsPerTick (base.unitsPerTick)
    {
    }

    ExactTime timeAt (juce::int64 tick)
    {
        for (; base.followsTempo && next < map.size() && map[next].tick < tick; ++next)
        {
            elapsed += (ExactTime) (map[next].tick - lastTick) * (ExactTime) unitsPerTick;
            lastTick = map[next].tick;
            unitsPerTick = map[next].microsecondsPerQuarterNote;
        }

        return elapsed + (ExactTime) (tick - lastTick) * (ExactTime) unitsPerTick;
    }

    // Rounded once, half up: no tie depends on how the time was summed.
    juce::int64 frameOf (ExactTime time) const
    {
        const auto units = (ExactTime) base.unitsPerSecond;
        return (juce::int64) ((2 * time * sampleRate + units) / (2 * units));
    }

    juce::int64 frameAt (juce::int64 tick) { return frameOf (timeAt (tick)); }

    bool isLongerThanARender (ExactTime time) const { return time > (ExactTime) longestRenderSeconds * (ExactTime) base.unitsPerSecond; }

    double hoursOf (ExactTime time) const { return (double) time / (double) base.unitsPerSecond / 3600.0; }

private:
    const std::vector<MidiSchedule::TempoChange>& map;
    const TimeBase base;
    const ExactTime sampleRate;
    juce::int64 unitsPerTick;
    size_t next = 0;
    juce::int64 lastTick = 0;
    ExactTime elapsed = 0; // at lastTick
};

// Within one tick, note-offs before note-ons, as JUCE sorts a track.
bool playsBefore (const juce::MidiMessage& a, const juce::MidiMessage& b)
{
    return a.isNoteOff() && b.isNoteOn();
}
} // namespace

//==============================================================================
juce::MemoryBlock readMidiInput (const FileArgument& input)
{
    // One byte more than a MIDI file may hold tells a larger one, which the schedule refuses.
    return readWholeInput (input, "a MIDI file", (juce::int64) largestMidiFileBytes + 1);
}

juce::MemoryBlock readMidiInput (int descriptor) { return readWholeInput (descriptor, (juce::int64) largestMidiFileBytes + 1); }

//==============================================================================
MidiSchedule::MidiSchedule (const juce::File& file, int rate)
    : MidiSchedule (readMidiInput (FileArgument::toRead (file.getFullPathName().toStdString())), file.getFullPathName(), rate)
{
}

MidiSchedule::MidiSchedule (const juce::MemoryBlock& fileBytes, const juce::String& name, int rate)
    : bytes (refusedIfLargerThanAMidiFile (fileBytes, name)), sampleRate (rate)
{
    const auto notMidi = name + ": not a Standard MIDI File: ";
    auto layout = readMidiFileLayout (bytes);

    if (layout.fault.isNotEmpty())
        throw RenderFailure (notMidi + layout.fault);

    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    timeFormat = layout.timeFormat;
    tracks = std::move (layout.tracks);
    warnings = std::move (layout.warnings);

    // Tempo changes of every track, in track order, kept in that order within a tick. Times only
    // grow with ticks, so the last ticks of all the tracks time the file's end.
    juce::int64 lastTick = 0;
    std::optional<juce::int64> lastPlayedTick;

    for (size_t t = 0; t < tracks.size(); ++t)
    {
        TrackEvents events (data, tracks[t]);

        while (const auto next = events.next())
        {
            const auto& message = *next;
            const auto tick = (juce::int64) message.getTimeStamp();
            lastTick = std::max (lastTick, tick);

            if (message.isSysEx() && message.getRawDataSize() > longestSysexBytes)
                throw RenderFailure (name + ": track " + juce::String (t + 1) + " holds a SysEx of "
                                     + juce::String (message.getRawDataSize()) + " bytes at tick " + juce::String (tick)
                                     + ", longer than the " + juce::String (longestSysexBytes) + " bytes quintarelo-render can deliver");

            if (! message.isMetaEvent())
                lastPlayedTick = std::max (lastPlayedTick.value_or (0), tick);
            // A meta event cut off before its type is neither; JUCE would read its
            // type from outside the message.
            else if (message.getRawDataSize() < 2)
                continue;
            else if (message.isTempoMetaEvent())
            {
                // JUCE reads three data bytes for every tempo change, so a shorter one
                // would set the tempo from whatever memory follows it.
                if (message.getMetaEventLength() < 3)
                    throw RenderFailure (notMidi + "track " + juce::String (t + 1) + " has a tempo change with "
                                         + juce::String (message.getMetaEventLength()) + " data bytes, not 3");

                const auto* tempo = message.getMetaEventData();
                tempoMap.push_back ({ tick, (juce::int64) tempo[0] << 16 | (juce::int64) tempo[1] << 8 | tempo[2] });
            }
        }

        if (events.fault != nullptr)
            throw RenderFailure (notMidi + "track " + juce::String (t + 1) + " at byte offset " + juce::String (events.faultOffset) + ": "
                                 + events.fault);
    }

    std::stable_sort (tempoMap.begin(), tempoMap.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

    // The last event's time, exactly, against exactly 24 hours: one at 24 hours plays.
    TempoCursor tempo (tempoMap, timeFormat, sampleRate);
    const auto lastPlayedTime = lastPlayedTick ? std::optional (tempo.timeAt (*lastPlayedTick)) : std::nullopt;
    const auto lastTime = tempo.timeAt (lastTick);

    if (tempo.isLongerThanARender (lastTime))
        throw RenderFailure (name + ": its events run for " + juce::String (tempo.hoursOf (lastTime), 1)
                             + " hours, longer than the 24 hours quintarelo-render renders");

    lastEventFrame = tempo.frameOf (lastTime);

    if (lastPlayedTime)
        lastPlayedFrame = tempo.frameOf (*lastPlayedTime);
}

MidiSchedule::~MidiSchedule() = default;

juce::int64 MidiSchedule::framesToRender (double tailSeconds) const
{
    return std::max (lastEventFrame + (juce::int64) std::llround (tailSeconds * sampleRate), lastPlayedFrame ? *lastPlayedFrame + 1 : 0);
}

MidiSchedule::Reader MidiSchedule::read() const { return Reader (*this); }

std::vector<ScheduledEvent> MidiSchedule::readAll() const
{
    std::vector<ScheduledEvent> events;
    auto reader = read();

    for (ScheduledEvent event; reader.next (event);)
        events.push_back (event);

    return events;
}

//==============================================================================
// One track's played events with their frames, a tick's events at a time, sorted within it.
class MidiSchedule::Reader::Track
{
public:
    Track (const MidiSchedule& schedule, size_t index)
        : events (static_cast<const juce::uint8*> (schedule.bytes.getData()), schedule.tracks[index]),
          tempo (schedule.tempoMap, schedule.timeFormat, schedule.sampleRate)
    {
        readAhead();
    }

    // The next event, if any; its frame is the head's.
    const ScheduledEvent* head()
    {
        while (nextInTick >= tick.size())
            if (! readTick())
                return nullptr;

        return &tick[nextInTick];
    }

    void pop() { ++nextInTick; }

private:
    bool readTick()
    {
        tick.clear();
        nextInTick = 0;

        if (! lookahead)
            return false;

        const auto time = lookahead->getTimeStamp();
        messages.clear();

        do
        {
            messages.push_back (*lookahead);
            readAhead();
        } while (lookahead && lookahead->getTimeStamp() == time);

        std::stable_sort (messages.begin(), messages.end(), playsBefore);
        const auto frame = tempo.frameAt ((juce::int64) time);

        for (auto& message : messages)
            if (! message.isMetaEvent())
                tick.push_back ({ std::move (message), frame });

        return true;
    }

    // Made in place, not assigned over the one before.
    void readAhead()
    {
        lookahead.reset();
        lookahead = events.next();
    }

    TrackEvents events;
    TempoCursor tempo;
    std::optional<juce::MidiMessage> lookahead;
    std::vector<juce::MidiMessage> messages; // of the tick being read, kept for their storage
    std::vector<ScheduledEvent> tick;
    size_t nextInTick = 0;
};

MidiSchedule::Reader::Reader (const MidiSchedule& schedule)
{
    for (size_t t = 0; t < schedule.tracks.size(); ++t)
    {
        tracks.push_back (std::make_unique<Track> (schedule, t));

        if (const auto* head = tracks.back()->head())
            heads.emplace_back (head->frame, t);
    }

    std::make_heap (heads.begin(), heads.end(), std::greater<>());
}

MidiSchedule::Reader::Reader (Reader&&) noexcept = default;
MidiSchedule::Reader::~Reader() = default;

// Events at the same frame keep their track order and their order in the track.
bool MidiSchedule::Reader::next (ScheduledEvent& event)
{
    if (heads.empty())
        return false;

    std::pop_heap (heads.begin(), heads.end(), std::greater<>());
    auto& track = *tracks[heads.back().second];
    event = *track.head();
    track.pop();

    if (const auto* head = track.head())
        heads.back().first = head->frame;
    else
        heads.pop_back();

    if (! heads.empty())
        std::push_heap (heads.begin(), heads.end(), std::greater<>());

    return true;
}
} // namespace quintarelo::render
