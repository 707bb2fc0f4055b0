/*
 * Builds MIDI files byte by byte and pairs each with what reading it must give: the events played,
 * by frame, and any warnings, or else the text of the refusal. Small helpers make the event bytes,
 * wrap them in chunks and join the pieces; played or refused turns the result into a case, and the
 * chained members return changed copies of it. Expected frames and byte offsets are written as
 * literals that follow from the bytes, so a change to a note or a chunk means working them out
 * again. The pair of tracks at the end is raw material for tests that cut and scramble files.
 */
#include "MidiFileCases.h"

namespace quintarelo::test
{
namespace
{
// Delta time 0, then the end-of-track meta event, whose length is 0.
const Bytes endOfTrack { 0x00, 0xff, 0x2f, 0x00 };

// A drum note, on at the start and off 96 ticks later: 0.1 s at 480 ticks a beat and 120 bpm.
Bytes note (juce::uint8 key)
{
    // The end of track is already among these 12 bytes, so a note goes into a track as it is,
    // without ending. With the 8 bytes of type and length it makes a chunk of 20 bytes, which the
    // offsets and byte counts below build on.
    return { 0x00, 0x99, key, 100, 0x60, 0x89, key, 0x00, 0x00, 0xff, 0x2f, 0x00 };
}

// What a file with one note per track must play, the keys given in track order. Each note-off
// falls on frame 800, which is 0.1 s at 8000 frames a second, so these cases hold for that rate
// only.
std::vector<PlayedEvent> notes (std::initializer_list<juce::uint8> keys)
{
    std::vector<PlayedEvent> on, off;

    for (const auto key : keys)
    {
        on.push_back ({ 0, { 0x99, key, 100 } });
        off.push_back ({ 800, { 0x89, key, 0x00 } });
    }

    // All the note-ons come before the first note-off, as the tracks merge by time and events of
    // the same time keep the order of their tracks: for keys 36 and 38, on 36, on 38, off 36, off
    // 38.
    on.insert (on.end(), off.begin(), off.end());
    return on;
}

Bytes track (const Bytes& events) { return chunk ("MTrk", events); }

// For events written without their end of track. They are taken by value, so the caller's bytes
// stay as they were.
Bytes ending (Bytes events)
{
    events.insert (events.end(), endOfTrack.begin(), endOfTrack.end());
    return events;
}

// The file is a copy, so oneKick can be extended in several cases and still serve as their plain
// reading. The header's track count and the chunk lengths are left alone, which puts the added
// bytes outside the counted tracks.
juce::MemoryBlock withBytesAfter (juce::MemoryBlock file, const std::vector<Bytes>& after)
{
    const auto appended = joined (after);
    file.append (appended.getData(), appended.getSize());
    return file;
}

MidiFileCase played (const std::string& name, const juce::MemoryBlock& bytes, std::vector<PlayedEvent> events)
{
    // The fields are given by position and have to follow the order in MidiFileCase. JUCE's reader
    // is taken to read the same bytes, unless readByJuceAs puts a plainer file in their place.
    return { name, bytes, {}, std::move (events), {}, bytes };
}

MidiFileCase refused (const std::string& name, const juce::MemoryBlock& bytes, const std::string& refusal)
{
    // The common start of the message is added here, so the cases give only what follows it. A
    // refused file has no events to compare, hence no file for JUCE's reader either.
    return { name, bytes, "not a Standard MIDI File: " + refusal, {}, {}, std::nullopt };
}
} // namespace

// Like the two members after it, this changes a copy and returns it, so calls can be chained on a
// temporary and their order does not matter.
MidiFileCase MidiFileCase::readByJuceAs (const juce::MemoryBlock& plain) const
{
    auto c = *this;
    c.asJuceReadsIt = plain;
    return c;
}

// Adds to the list instead of replacing it, so repeated calls gather several lines in the order of
// the calls.
MidiFileCase MidiFileCase::warning (const std::string& line) const
{
    auto c = *this;
    c.warnings.push_back (line);
    return c;
}

MidiFileCase MidiFileCase::alsoRunByTheProgram() const
{
    auto c = *this;
    c.runByTheProgram = true;
    return c;
}

// Byte offsets: the header takes bytes 0 to 13, and the first track's events start at 22.
std::vector<MidiFileCase> midiFileCases()
{
    const auto kick = note (36), snare = note (38), tom = note (45);
    // These 34 bytes, 14 of header and 20 of track, put whatever is appended at offset 34. The
    // file also serves as the plain reading wherever the renderer should find just this one track.
    const auto oneKick = rawMidiFile (0, 480, { kick });
    const auto kickAndSnare = rawMidiFile (1, 480, { kick, snare });
    // Bare bytes without a length. The cases write a false length after xfir by hand, which chunk
    // would not give them; junk is too short to hold even the type and length of a chunk.
    const Bytes xfir { 'X', 'F', 'I', 'R' }, junk { 'j', 'u', 'n', 'k' };

    // A second track after a kick has its events at 14 + 20 + 8 = 42, so a fault 4 bytes into them
    // is reported at 46. The header that declares 100 bytes stands in a file of 34, of which 26
    // follow its length field. A refusal over a length points at the first byte of that length: 25
    // for the meta event, after delta, status and type, and 24 for the SysEx, which has no type
    // byte.
    return {
        // Chunks of unknown types are skipped wherever they stand, and are no tracks.
        played ("UnknownChunkBeforeTheTrack", joined ({ headerChunk (0, 1, 480), chunk ("XFIR", { 1, 2, 3, 4, 5 }), track (kick) }), notes ({ 36 }))
            .readByJuceAs (oneKick)
            .alsoRunByTheProgram(),
        played ("EmptyUnknownChunkBeforeTheTrack", joined ({ headerChunk (0, 1, 480), chunk ("XFIR", {}), track (kick) }), notes ({ 36 }))
            .readByJuceAs (oneKick),
        played ("UnknownChunkOfEventsBetweenTracks",
                joined ({ headerChunk (1, 2, 480), track (kick), chunk ("MTrX", ending ({ 0x00, 0x99, 40, 100 })), track (snare) }), notes ({ 36, 38 }))
            .readByJuceAs (kickAndSnare),
        played ("UnknownChunkAfterTheLastTrack", joined ({ headerChunk (0, 1, 480), track (kick), chunk ("XFIR", { 1, 2, 3 }) }), notes ({ 36 }))
            .readByJuceAs (oneKick),
        refused ("UnknownChunkCutOff", joined ({ headerChunk (0, 1, 480), xfir, { 0, 0, 0, 100, 1, 2, 3, 4, 5 } }),
                 "truncated chunk: \"XFIR\" at byte offset 14 declares 100 bytes, the file holds 5"),
        refused ("NoChunkWhereATrackShouldBe", joined ({ headerChunk (1, 2, 480), track (kick), { 0x00, 0x90, 0x3c, 0x64, 0, 0, 0, 0 } }),
                 "bad chunk at byte offset 34: \"\\x00\\x90<d\" is not a chunk type (expected track 2 of 2)"),

        // A longer header is read for its first 6 bytes; a shorter one is no header.
        played ("LongHeader", joined ({ headerChunk (0, 1, 480, { 0, 0, 0, 0 }), track (kick) }), notes ({ 36 }))
            .readByJuceAs (oneKick)
            .alsoRunByTheProgram(),
        refused ("ShortHeader", joined ({ chunk ("MThd", { 0, 0, 0, 1 }), track (kick) }), "bad header: its length is 4 bytes, less than 6")
            .alsoRunByTheProgram(),
        refused ("HeaderLongerThanTheFile", joined ({ { 'M', 'T', 'h', 'd', 0, 0, 0, 100, 0, 0, 0, 1, 0x01, 0xe0 }, track (kick) }),
                 "truncated header: it declares 100 bytes, the file holds 26"),
        refused ("NoTracks", rawMidiFile (0, 480, {}), "bad header: no tracks"),

        // Format 0 over several tracks plays them merged, as format 1 does; format 2 does not play.
        played ("Format0OverTwoTracks", rawMidiFile (0, 480, { kick, snare }), notes ({ 36, 38 }))
            .readByJuceAs (kickAndSnare)
            .alsoRunByTheProgram(),
        played ("Format0OverThreeTracks", rawMidiFile (0, 480, { kick, snare, tom }), notes ({ 36, 38, 45 }))
            .readByJuceAs (rawMidiFile (1, 480, { kick, snare, tom })),
        refused ("Format2", rawMidiFile (2, 480, { kick, snare }), "bad header: format 2 (independent sequences) is not supported (only formats 0 and 1)")
            .alsoRunByTheProgram(),
        refused ("Format3", rawMidiFile (3, 480, { kick }), "bad header: format 3 is not supported (only formats 0 and 1)"),

        // What follows the last track the header counts is ignored, but for whole chunks of
        // unknown types.
        played ("BytesAfterTheLastTrack", withBytesAfter (oneKick, { junk }), notes ({ 36 }))
            .readByJuceAs (oneKick)
            .warning ("ignored 4 bytes after the last track")
            .alsoRunByTheProgram(),
        played ("AByteAfterTheLastTrack", withBytesAfter (oneKick, { Bytes { 0x00 } }), notes ({ 36 }))
            .readByJuceAs (oneKick)
            .warning ("ignored 1 byte after the last track"),
        played ("UnknownChunkThenBytesAfterTheLastTrack", withBytesAfter (oneKick, { chunk ("XFIR", { 1 }), junk }), notes ({ 36 }))
            .readByJuceAs (oneKick)
            .warning ("ignored 4 bytes after the last track"),
        played ("TrackAfterTheLastCounted", joined ({ headerChunk (1, 1, 480), track (kick), track (snare) }), notes ({ 36 }))
            .readByJuceAs (rawMidiFile (1, 480, { kick }))
            .warning ("ignored 20 bytes after the last track"),
        played ("ChunkCutOffAfterTheLastTrack", withBytesAfter (oneKick, { xfir, { 0, 0, 0, 100, 1, 2 } }), notes ({ 36 }))
            .readByJuceAs (oneKick)
            .warning ("ignored 10 bytes after the last track"),

        // Delta times and lengths take at most 4 bytes; fewer, cut off by the end of the track,
        // end the track there.
        refused ("FiveByteDelta", rawMidiFile (0, 480, { { 0x80, 0x80, 0x80, 0x80, 0x00, 0x99, 36, 100, 0x00, 0xff, 0x2f, 0x00 } }),
                 "track 1 at byte offset 22: a delta time longer than 4 bytes")
            .alsoRunByTheProgram(),
        played ("FourByteDelta", rawMidiFile (0, 480, { { 0x80, 0x80, 0x80, 0x60, 0x99, 36, 100, 0x00, 0xff, 0x2f, 0x00 } }), { { 800, { 0x99, 36, 100 } } }),
        refused ("FiveByteDeltaInTheSecondTrack", rawMidiFile (1, 480, { kick, { 0x00, 0x99, 38, 100, 0x80, 0x80, 0x80, 0x80, 0x00, 0x89, 38, 0x00 } }),
                 "track 2 at byte offset 46: a delta time longer than 4 bytes"),
        played ("DeltaCutOffByTheTrackEnd", rawMidiFile (0, 480, { { 0x00, 0x99, 36, 100, 0x81, 0x81, 0x81 } }), { { 0, { 0x99, 36, 100 } } }),
        refused ("FiveByteMetaLength", rawMidiFile (0, 480, { ending ({ 0x00, 0xff, 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 'x', 0x00, 0x99, 36, 100 }) }),
                 "track 1 at byte offset 25: a meta event length longer than 4 bytes"),
        played ("FourByteMetaLength", rawMidiFile (0, 480, { ending ({ 0x00, 0xff, 0x01, 0x80, 0x80, 0x80, 0x01, 'x', 0x00, 0x99, 36, 100 }) }),
                { { 0, { 0x99, 36, 100 } } }),
        refused ("FiveByteSysexLength", rawMidiFile (0, 480, { ending ({ 0x00, 0xf0, 0x80, 0x80, 0x80, 0x80, 0x01, 0xf7, 0x00, 0x99, 36, 100 }) }),
                 "track 1 at byte offset 24: a SysEx length longer than 4 bytes"),
        played ("FourByteSysexLength", rawMidiFile (0, 480, { ending ({ 0x00, 0xf0, 0x80, 0x80, 0x80, 0x02, 0x7d, 0xf7, 0x00, 0x99, 36, 100 }) }),
                { { 0, { 0xf0, 0x7d, 0xf7 } }, { 0, { 0x99, 36, 100 } } }),

        // Running status needs a channel message before it in the track; meta events and SysEx
        // leave it as it was.
        refused ("DataByteAtTheTrackStart", rawMidiFile (0, 480, { ending ({ 0x00, 0x24, 0x64 }) }),
                 "track 1 at byte offset 23: a data byte with no status byte before it")
            .alsoRunByTheProgram(),
        refused ("DataByteAfterOnlyMetaAndSysex",
                 rawMidiFile (0, 480, { ending ({ 0x00, 0xff, 0x01, 0x01, 'x', 0x00, 0xf0, 0x02, 0x7d, 0xf7, 0x00, 0x24, 0x64 }) }),
                 "track 1 at byte offset 33: a data byte with no status byte before it"),
        refused ("DataByteAtTheSecondTrackStart", rawMidiFile (1, 480, { kick, ending ({ 0x00, 0x26, 0x64 }) }),
                 "track 2 at byte offset 43: a data byte with no status byte before it"),
        played ("RunningStatusAcrossMetaAndSysex",
                rawMidiFile (0, 480, { ending ({ 0x00, 0x99, 36, 100, 0x00, 0xff, 0x01, 0x01, 'x', 0x00, 0xf0, 0x02, 0x7d, 0xf7, 0x00, 38, 100, 0x60, 0x89, 36, 0x00, 0x00, 38, 0x00 }) }),
                { { 0, { 0x99, 36, 100 } }, { 0, { 0xf0, 0x7d, 0xf7 } }, { 0, { 0x99, 38, 100 } }, { 800, { 0x89, 36, 0x00 } }, { 800, { 0x89, 38, 0x00 } } }),
    };
}

// The tracks carry their own end of track and are returned as a fresh copy, so a test may scramble
// them freely. The second track includes a note in running status and a note-on of velocity 0.
std::vector<Bytes> everyKindOfEventTracks()
{
    // The tempo goes from 500000 to 1000000 microseconds a beat at tick 480, since 0x83 0x60 is 3
    // * 128 + 96. The second track's deltas of 240, 96 and 480 ticks put its last note at tick
    // 816, so it falls 336 ticks after the change: 0.5 s + 0.7 s = 1.2 s. The seed file test
    // expects that time as frame 9600, so a changed delta or tempo here changes its number too.
    return {
        { 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
          0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20,
          0x00, 0xff, 0x03, 0x05, 'D', 'r', 'u', 'm', 's',
          0x83, 0x60, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40,
          0x00, 0xff, 0x2f, 0x00 },
        { 0x00, 0xc9, 0x00,
          0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7,
          0x00, 0x99, 0x24, 0x64,
          0x00, 0x26, 0x50,
          0x81, 0x70, 0x89, 0x24, 0x00,
          0x00, 0xb9, 0x07, 0x64,
          0x60, 0xe9, 0x00, 0x40,
          0x00, 0x99, 0x2a, 0x00,
          0x83, 0x60, 0x99, 0x31, 0x7f,
          0x00, 0xff, 0x2f, 0x00 },
    };
}
} // namespace quintarelo::test
