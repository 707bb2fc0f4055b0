// Every input the renderer must refuse but the plug-in bundles (BadPluginTests.cpp): one line on
// stderr naming the fault, a non-zero exit status, and the output folder left as it was, without
// an OUT.wav or a temporary file.

#include "BadInputs.h"
#include "RawMidi.h"
#include "RendererRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quintarelo::test;

namespace
{

// Copies the first size bytes, which must not be more than the block holds. The table cuts valid
// files at chosen places: at 18 bytes, for one, the 14-byte file header is whole and the track
// chunk stops after its four letters, before the length that should follow them.
juce::MemoryBlock cut (const juce::MemoryBlock& bytes, size_t size) { return { bytes.getData(), size }; }

// One track at one tick per beat and the slowest tempo a file can set (16.8 s per beat), with a
// note after every one of the delta times.
juce::MemoryBlock slowFile (int numLongestDeltas)
{
    // By their bytes: at delta 0 the meta event ff 51 03 with a tempo of 0xffffff, which is
    // 16777215 microseconds to a beat, and at delta 0 again a note-on on channel 10. With no
    // longest deltas asked for, this note would be the only one.
    Bytes track { 0x00, 0xff, 0x51, 0x03, 0xff, 0xff, 0xff, 0x00, 0x99, 36, 100 };
    // The largest delta time a MIDI file can hold: 28 bits, seven in each of four bytes. At one
    // tick per beat it lasts 268435455 x 16.777215 s, about 4.5036e9 s or 1250999.8 hours, the
    // figure that the row EventsRunTooLong expects.
    const auto longestDelta = variableLength (0x0fffffff);

    for (int i = 0; i < numLongestDeltas; ++i)
    {
        track.insert (track.end(), longestDelta.begin(), longestDelta.end());
        // The status byte is written again for each note, so that no event depends on running
        // status.
        track.insert (track.end(), { 0x99, 38, 100 });
    }

    // The end-of-track event that a track must close with. Without it the file would have a second
    // fault, and a row could be refused for the wrong one.
    track.insert (track.end(), { 0x00, 0xff, 0x2f, 0x00 });
    return rawMidiFile (0, 1, { track });
}

// One track of a SysEx with a payload of that many bytes and a note.
juce::MemoryBlock sysexFile (size_t payloadBytes)
{
    // The delta time of the SysEx, which puts it at tick 0, as its row expects in the message.
    Bytes track { 0x00 };
    // The renderer's count takes in the two bytes around the payload, f0 and f7: a payload of
    // 65528 bytes makes the 65530 of the message, one more than the 65529 allowed. A payload of
    // 65527 would just fit.
    const auto sysex = sysexInTrack (sysexPayload (payloadBytes));
    track.insert (track.end(), sysex.begin(), sysex.end());
    // A note at the same tick and the end of the track complete the file, so that the length of
    // the SysEx is all there is to refuse.
    track.insert (track.end(), { 0x00, 0x99, 36, 100, 0x00, 0xff, 0x2f, 0x00 });
    return rawMidiFile (0, 480, { track });
}

// Turns the bytes of an input into a row's prepare function. The table is built before a test has
// its scratch folder, so the file can be written only when the test calls the function. The
// out.wav it names does not exist then, which leaves the input as the only fault.
std::function<Arguments (const ScratchFolder&)> withInput (juce::MemoryBlock bytes)
{
    // Captured by value, since the parameter is gone by the time the test calls the function.
    return [bytes] (const ScratchFolder& folder) {
        return Arguments { pathOf (writeFile (folder.get ("in.mid"), bytes)), folder.path ("out.wav") };
    };
}

// An output made by the case; none when the case cannot make it here, and the case is skipped.
std::function<Arguments (const ScratchFolder&)> withOutput (std::function<std::string (const ScratchFolder&)> output)
{
    return [output] (const ScratchFolder& folder) {
        // Called before the valid input is written, as its result decides whether there is a case
        // at all: an empty name gives empty arguments, on which the test skips.
        const auto name = output (folder);
        return name.empty() ? Arguments() : Arguments { validInput (folder), name };
    };
}

// A valid IN.mid rendered into the folder, after the given options.
std::function<Arguments (const ScratchFolder&)> inABatch (Arguments options)
{
    return [options] (const ScratchFolder& folder) {
        // A copy, because what a lambda captures by value is const inside it.
        auto arguments = options;
        // For --shard 4/4 the command line becomes --shard 4/4 FOLDER/in.mid --out-dir FOLDER.
        // Input and output share the scratch folder, so a file rendered in spite of the fault
        // shows up when the test compares the names in it.
        arguments.insert (arguments.end(), { validInput (folder), "--out-dir", pathOf (folder.getFolder()) });
        return arguments;
    };
}

// A listening Unix socket at the file's name, which the process keeps open.
bool bindSocket (const juce::File& file)
{
    // Zeroed, so that the path copied in below is followed by a NUL byte.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = pathOf (file);

    // The array is of a fixed size, 108 bytes on Linux, so a path may take 107 and leave one for
    // the NUL. A longer one, as a deep temporary folder can give, must be turned down before the
    // copy, which would run past the end.
    if (path.size() >= sizeof (address.sun_path))
        return false;

    std::copy (path.begin(), path.end(), address.sun_path);
    const int socket = ::socket (AF_UNIX, SOCK_STREAM, 0);
    // It is bind that makes the socket's node at the path. It is not reached when there is no
    // descriptor, and either failure is returned as false for the caller to report.
    return socket >= 0 && ::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
}

// Each row has a name, the function that makes its files and returns its arguments, the exit
// status and a part of the line on stderr. Status 1 goes with an input, output or list that turns
// out unusable, status 2 with a fault in the command line or in the --out-dir folder. A false at
// the end marks a case that means nothing when run as root.
std::vector<BadInput> badInputs()
{
    // Valid files for the rows that cut a copy short. Without its last 3 bytes, this one has a
    // track chunk that declares more bytes than are left.
    const auto midi = oneNoteMidi (1);
    // Both tracks hold the same events, so their chunks are equally long: 14 + (size - 14) / 2
    // bytes, the header and half of the rest, end exactly where the second track should begin.
    const auto twoTracks = oneNoteMidi (2);

    // A message is looked for anywhere in the line, so a row can leave out the scratch folder's
    // path, which changes from run to run. Several values sit just outside their range: 7999 and
    // 384001 for rates of 8000 to 384000, 16385 for blocks of up to 16384, 600.5 for tails of up
    // to 600.
    return {
        { "MissingInput", [] (const ScratchFolder& f) { return Arguments { f.path ("none.mid"), f.path ("out.wav") }; }, 1, "none.mid: no such file" },
        { "InputThroughALinkThenUp",
          [] (const ScratchFolder& f) {
              // Written where the path would lead if sl/.. were taken away as text. The kernel
              // looks in sub instead, where there is no in.mid, so a renderer that shortened the
              // path would find this file and wrongly succeed.
              validInput (f);
              return Arguments { throughALinkThenUp (f, "in.mid"), f.path ("out.wav") };
          },
          1, "/sl/../in.mid: no such file" },
        { "InputNameNotUtf8", [] (const ScratchFolder& f) { return Arguments { pathOf (f.getFolder()) + "/caf\xe9.mid", f.path ("out.wav") }; }, 1,
          "/caf\\xe9.mid: no such file" },
        { "InputIsAFolder", [] (const ScratchFolder& f) { f.get ("dir.mid").createDirectory(); return Arguments { f.path ("dir.mid"), f.path ("out.wav") }; }, 1, "dir.mid: is a folder" },
        { "UnreadableInput",
          [midi] (const ScratchFolder& f) {
              // The bytes are a valid MIDI file, so the mode of 0 set below is all that can stop
              // the renderer. It does not stop root, hence the false at the end of the row.
              const auto file = writeFile (f.get ("in.mid"), midi);
              ::chmod (file.getFullPathName().toRawUTF8(), 0);
              return Arguments { pathOf (file), f.path ("out.wav") };
          },
          1, "in.mid: cannot be read", false },
        { "TextFile", withInput (textBytes ("not a MIDI file at all\n")), 1, "not a Standard MIDI File: bad header: starts with \"not \"" },
        { "TooShort", withInput (textBytes ("MThd")), 1, "not a Standard MIDI File: bad header: 4 bytes is too short" },
        { "TruncatedTrack", withInput (cut (midi, midi.getSize() - 3)), 1, "truncated track: track 1 of 1 declares" },
        { "TruncatedChunkHeader", withInput (cut (midi, 18)), 1, "truncated track: track 1 of 1 is cut off in its chunk header" },
        { "MissingTrack", withInput (cut (twoTracks, 14 + (twoTracks.getSize() - 14) / 2)), 1, "truncated: the file ends before track 2 of 2" },
        { "TempoWithoutItsBytes", withInput (rawMidiFile (0, 480, { { 0x00, 0xff, 0x51, 0x00, 0x83, 0x60, 0x99, 36, 100, 0x00, 0xff, 0x2f, 0x00 } })), 1,
          "track 1 has a tempo change with 0 data bytes, not 3" },
        { "SysexTooLong", withInput (sysexFile (65528)), 1, "track 1 holds a SysEx of 65530 bytes at tick 0, longer than the 65529 bytes" },
        { "EventsRunTooLong", withInput (slowFile (1)), 1, "its events run for 1250999.8 hours, longer than the 24 hours" },
        { "FrameCountsOverflow",
          [] (const ScratchFolder& f) {
              // 6000 deltas of about 4.5036e9 s make 2.7e13 s, which at 384000 frames a second is
              // about 1.04e19 frames, past the 9.22e18 that a signed 64-bit count can hold. The
              // limit in hours must still be what refuses the file: a count that wrapped round
              // could pass for a short one.
              return Arguments { "--rate", "384000", pathOf (writeFile (f.get ("in.mid"), slowFile (6000))), f.path ("out.wav") };
          },
          1, "longer than the 24 hours" },
        { "HugeInput",
          [midi] (const ScratchFolder& f) {
              // Sparse: it takes no room on the disk, but reading it would take 64 GiB of memory.
              const auto file = writeFile (f.get ("in.mid"), midi);
              // The cast comes before the shift, as 64 << 30 is 2^36 and does not fit in a 32-bit
              // int. A file system that cannot hold such a size fails the case here.
              EXPECT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) 64 << 30), 0);
              // The file still begins with a whole valid MIDI file, so its size is the only thing
              // wrong with it.
              return Arguments { pathOf (file), f.path ("out.wav") };
          },
          1, "in.mid: larger than 16 MB, too large for a MIDI file" },
        { "EndlessInput", [] (const ScratchFolder& f) { return Arguments { "/dev/zero", f.path ("out.wav") }; }, 1,
          "/dev/zero: larger than 16 MB, too large for a MIDI file" },

        { "OutputFolderMissing", withOutput ([] (const ScratchFolder& f) { return f.path ("missing/out.wav"); }), 1, "does not exist" },
        { "OutputFolderMissingThenUp", withOutput ([] (const ScratchFolder& f) { return pathOf (f.getFolder()) + "/missing/../out.wav"; }), 1,
          "/missing/../out.wav: the folder " },
        { "OutputFolderNotWritable", withOutput ([] (const ScratchFolder&) { return std::string ("/proc/out.wav"); }), 1, "/proc/out.wav: cannot write in /proc" },
        { "OutputIsAFolder", withOutput ([] (const ScratchFolder& f) { f.get ("out.wav").createDirectory(); return f.path ("out.wav"); }), 1, "out.wav: is a folder" },
        { "OutputIsAFolderOfAnyName", withOutput ([] (const ScratchFolder& f) { f.get ("renders").createDirectory(); return f.path ("renders"); }), 1,
          "renders: is a folder; to render into it, give --out-dir " },
        { "OutputExists", withOutput ([] (const ScratchFolder& f) { return pathOf (writeFile (f.get ("out.wav"), textBytes ("keep"))); }), 1,
          "out.wav: already exists (--force replaces it)" },
        { "PictureExists",
          [] (const ScratchFolder& f) {
              // Only the picture is in the way: there is no out.wav yet, so the refusal must come
              // from a check of the second output, made before the first is written.
              writeFile (f.get ("out.png"), textBytes ("keep"));
              // The prepare function is made and called at once, because its options need a path
              // in f, which is not known when the table is built.
              return withOptions ({ "--picture", f.path ("out.png") }) (f);
          },
          1, "out.png: already exists (--force replaces it)" },

        { "RateTooLow", withOptions ({ "--rate", "7999" }), 2, "--rate: 7999 is out of range (8000 to 384000)" },
        { "RateTooHigh", withOptions ({ "--rate=384001" }), 2, "--rate: 384001 is out of range (8000 to 384000)" },
        { "RateNotANumber", withOptions ({ "--rate", "44.1k" }), 2, "--rate: wants a whole number, not \"44.1k\"" },
        { "RateInAnotherBase", withOptions ({ "--rate", "0x2000" }), 2, "--rate: wants a whole number, not \"0x2000\"" },
        { "BlockZero", withOptions ({ "--block", "0" }), 2, "--block: 0 is out of range (1 to 16384)" },
        { "BlockTooLarge", withOptions ({ "--block", "16385" }), 2, "--block: 16385 is out of range (1 to 16384)" },
        { "TailNegative", withOptions ({ "--tail", "-1" }), 2, "--tail: -1 is out of range (0 to 600)" },
        { "TailTooLong", withOptions ({ "--tail", "600.5" }), 2, "--tail: 600.5 is out of range (0 to 600)" },
        { "TailNotANumber", withOptions ({ "--tail", "nan" }), 2, "--tail: wants a number, not \"nan\"" },
        { "Bits20", withOptions ({ "--bits", "20" }), 2, "--bits: 20 not in {16,24,32}" },
        { "BitsInAnotherBase", withOptions ({ "--bits", "0x10" }), 2, "--bits: wants a whole number, not \"0x10\"" },
        { "UnknownOption", withOptions ({ "--volume", "2" }), 2, "not expected: --volume" },
        // The words after it would be taken for its value.
        { "EmptyValueAfterAnEqualsSign", withOptions ({ "--gain=", "-3" }), 2, "--gain= gives an empty value: give --gain=VALUE or --gain VALUE" },
        { "MissingValue", [] (const ScratchFolder& f) { return Arguments { f.path ("in.mid"), f.path ("out.wav"), "--rate" }; }, 2, "--rate: 1 required HZ missing" },
        { "ValueOnAFlag", withOptions ({ "--force=yes" }), 2, "--force: takes no value" },
        { "OneFileName", [] (const ScratchFolder& f) { return Arguments { f.path ("in.mid") }; }, 2, "expected IN.mid and OUT.wav, got 1 file name" },
        { "ThreeFileNames", withOptions ({ "extra.mid" }), 2, "expected IN.mid and OUT.wav, got 3 file names" },
        { "ForceAndSkipExisting", withOptions ({ "--force", "--skip-existing" }), 2, "--force replaces what --skip-existing keeps" },
        { "GainTooLoud", withOptions ({ "--gain", "61" }), 2, "--gain: 61 is out of range (-60 to 60)" },
        { "UnknownMap", withOptions ({ "--map", "gs" }), 2, "--map: gs not in {gm}" },
        { "UnknownFormat", withOptions ({ "--format", "mp3" }), 2, "--format: mp3 not in {flac,wav}" },
        { "FormatContradictsTheName", withOptions ({ "--format", "flac" }), 2, "--format flac contradicts the name out.wav" },
        { "FlacOf32Bits", [] (const ScratchFolder& f) { return Arguments { "--bits", "32", validInput (f), f.path ("out.flac") }; }, 2,
          "--bits 32 is for WAV: FLAC holds 16 or 24 bits" },
        { "OutputNamesNoFormat", withOutput ([] (const ScratchFolder& f) { return f.path ("out.mp3"); }), 2, "out.mp3: the output's name must end in .wav or .flac" },
        { "NameWithALineBreak", withOutput ([] (const ScratchFolder& f) { return pathOf (f.getFolder()) + "/two\nlines.mp3"; }), 2,
          "/two\\x0alines.mp3: the output's name must end in .wav or .flac" },
        { "PictureIsTheOutput",
          [] (const ScratchFolder& f) { return Arguments { "--force", "--picture", f.path ("same.wav"), validInput (f), f.path ("same.wav") }; },
          2, "same.wav is named for two outputs: give each output a name of its own" },
        { "PictureIsTheOutputByAnotherPath",
          [] (const ScratchFolder& f) {
              // A link to the folder it lies in, so that here/out.wav and out.wav are one file
              // under two texts. Neither exists yet, so the clash has to be found from the folders
              // they would be made in.
              EXPECT_EQ (::symlink (".", f.path ("here").c_str()), 0);
              return Arguments { "--picture", f.path ("here/out.wav"), validInput (f), f.path ("out.wav") };
          },
          2, "/out.wav is named for two outputs: give each output a name of its own" },
        { "PictureIsTheOutputStreamByAnotherName", [] (const ScratchFolder& f) { return Arguments { "--picture", "/dev/stdout", validInput (f), "-" }; }, 2,
          "standard output and /dev/stdout are one file: give each output a name of its own" },
        { "BothOnStandardOutput", [] (const ScratchFolder& f) { return Arguments { "--picture", "-", validInput (f), "-" }; }, 2,
          "standard output is named for two outputs" },
        { "OutputIsASocket",
          withOutput ([] (const ScratchFolder& f) {
              // A socket that cannot be made fails the case, unlike the block device below, whose
              // empty name skips it.
              EXPECT_TRUE (bindSocket (f.get ("out.wav")));
              return f.path ("out.wav");
          }),
          1, "out.wav: is a socket, which quintarelo-render cannot write into" },
        { "OutputIsABlockDevice",
          withOutput ([] (const ScratchFolder& f) {
              // A loop device's number, which needs root to make a node of.
              return ::mknod (f.path ("out.wav").c_str(), S_IFBLK | 0600, makedev (7, 0)) == 0 ? f.path ("out.wav") : std::string();
          }),
          1, "out.wav: is a block device, which quintarelo-render never writes onto" },
        { "JobsWithoutABatch", withOptions ({ "--jobs", "2" }), 2, "--jobs is for batches, with --out-dir" },
        { "ShardWithoutABatch", withOptions ({ "--shard", "0/2" }), 2, "--shard is for batches, with --out-dir" },
        { "ListWithoutABatch", withOptions ({ "--files-from", "list.txt" }), 2, "--files-from is for batches, with --out-dir" },
        { "NulWithoutABatch", withOptions ({ "--null" }), 2, "--null is for batches, with --out-dir" },
        { "NulWithoutAList", inABatch ({ "--null" }), 2, "--null says how --files-from LIST ends its names" },
        { "ShardPastTheLast", inABatch ({ "--shard", "4/4" }), 2, "--shard: K must be below N (from 0 to N - 1), not 4/4" },
        { "ShardOfNoShares", inABatch ({ "--shard", "0/0" }), 2, "--shard: N is out of range (1 to 1000000) in 0/0" },
        { "ShardNotAShare", inABatch ({ "--shard", "1of4" }), 2, "--shard: wants K/N, such as 0/4, not \"1of4\"" },
        { "StandardInputInABatch", [] (const ScratchFolder& f) { return Arguments { "-", "--out-dir", pathOf (f.getFolder()) }; }, 2,
          "- (standard input) cannot be rendered with --out-dir" },
        { "BatchWithoutInputs", [] (const ScratchFolder& f) { return Arguments { "--out-dir", pathOf (f.getFolder()) }; }, 2,
          "--out-dir needs at least one IN.mid, or --files-from LIST" },
        { "ListMissing", inABatch ({ "--files-from", "no-list.txt" }), 1, "no-list.txt: no such file" },
        // Once for the batch, before any input is read: not a line for each input.
        { "BatchIntoAMissingFolder",
          [] (const ScratchFolder& f) { return Arguments { validInput (f), f.path ("b.mid"), f.path ("c.mid"), "--out-dir", f.path ("renders") }; }, 2,
          "/renders: no such folder" },
        { "BatchIntoAFile", [] (const ScratchFolder& f) { return Arguments { validInput (f), "--out-dir", validInput (f) }; }, 2, "in.mid: not a folder" },
        { "BatchPictureWithAFileName",
          [] (const ScratchFolder& f) {
              // Input and folder are both good, and --picture alone is allowed in a batch, so the
              // fault is the file name given to it.
              return Arguments { "--picture", f.path ("out.png"), validInput (f), "--out-dir", pathOf (f.getFolder()) };
          },
          2, "--picture takes no file name with --out-dir" },
    };
}

// Makes one test of each row, run by the body in BadInputs.cpp. GoogleTest takes the row's name
// into the test's, so names must be unique here and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Table, BadInputs, ::testing::ValuesIn (badInputs()), [] (const auto& test) { return test.param.name; });
} // namespace
