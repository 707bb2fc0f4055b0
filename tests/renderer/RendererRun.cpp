/*
 * Launches the renderer or another command as a child process, and makes, lists and reads the
 * files that tests feed it and find afterwards. Every launch goes through spawn, which builds
 * argv, environment and standard streams from one Spawn value and yields a pid; waitForRenderer
 * turns that pid into a RunResult. The blocking calls read captured text from temporary files once
 * the child has ended, while the start functions leave the pid, and the wait for it, to the
 * caller. The file helpers work on their own and keep no state between calls.
 */
#include "RendererRun.h"

#include "DrumEngineModel.h"
#include "MidiSchedule.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX has the program declare this itself.
extern char** environ;

namespace quintarelo::test
{
namespace
{
// posix_spawn wants mutable C strings; these own them for the call.
struct CStrings
{
    // The pointers are taken from the member after the move, since a short string keeps its
    // characters inside itself. Copying the object or growing the vector later would leave them
    // pointing at the old strings. The closing null ends the array for posix_spawnp.
    explicit CStrings (std::vector<std::string> s) : strings (std::move (s))
    {
        for (auto& string : strings)
            pointers.push_back (string.data());

        pointers.push_back (nullptr);
    }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// Callers fill this by position, so the order of the first four fields matters.
struct Spawn
{
    std::vector<std::string> command; // what runs the renderer, if anything
    std::vector<std::string> arguments, extraEnvironment;
    juce::File workingDirectory;
    std::string inPath = "/dev/null";
    bool runsTheRenderer = true; // after the command
};

// The child's pid, or -1 when it could not be started. The command and the renderer must together
// give at least one word, as argv[0] is what gets run.
pid_t spawn (const Spawn& what, const std::string& outPath, const std::string& errPath)
{
    auto argv = what.command;

    if (what.runsTheRenderer)
    {
        // Split at whitespace into separate arguments; a blank setting adds none.
        for (const auto& word : juce::StringArray::fromTokens (QUINTARELO_EMULATOR, false))
            argv.push_back (word.toStdString());

        argv.push_back (QUINTARELO_RENDERER_PATH);
    }

    argv.insert (argv.end(), what.arguments.begin(), what.arguments.end());
    // Extra variables go ahead of the inherited ones, so a lookup that stops at the first match,
    // as getenv usually does, finds the extra value.
    std::vector<std::string> environment (what.extraEnvironment);

    for (auto** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back (*variable);

    CStrings args (argv), env (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child carries these out in the order they are added: the streams are opened before the
    // change of folder below, so a relative path here would start from the parent's folder.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, what.inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (what.workingDirectory != juce::File())
        posix_spawn_file_actions_addchdir_np (&actions, what.workingDirectory.getFullPathName().toRawUTF8());

    pid_t pid = -1;
    // Returns an error number instead of setting errno, and searches the PATH when argv[0] has no
    // slash.
    const auto failed = posix_spawnp (&pid, argv[0].c_str(), &actions, nullptr, args.pointers.data(), env.pointers.data());
    posix_spawn_file_actions_destroy (&actions);

    return failed == 0 ? pid : -1;
}

RunResult run (const Spawn& what)
{
    // Files, unlike pipes, cannot fill up and stall a child that nobody reads from while it is
    // waited for. They are deleted on return, so their text is copied out first.
    juce::TemporaryFile out (".out"), err (".err");
    auto result = waitForRenderer (spawn (what, pathOf (out.getFile()), pathOf (err.getFile())));
    result.out = out.getFile().loadFileAsString().toStdString();
    result.err = err.getFile().loadFileAsString().toStdString();
    return result;
}
} // namespace

RunResult waitForRenderer (pid_t pid)
{
    RunResult result;
    int status = 0;

    // A pid of -1 must not reach waitpid, which would take it to mean any child. The untouched
    // result then has exit status -1 and signal 0, which tells a failed start from a death by
    // signal.
    if (pid < 0 || waitpid (pid, &status, 0) != pid)
        return result;

    if (WIFEXITED (status))
        result.exitStatus = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);

    return result;
}

RunResult runRenderer (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
                       const juce::File& workingDirectory)
{
    return run ({ {}, arguments, extraEnvironment, workingDirectory });
}

RunResult runRendererUnder (const std::vector<std::string>& command, const std::vector<std::string>& arguments)
{
    return run ({ command, arguments, {}, {} });
}

RunResult runCommand (const std::vector<std::string>& command)
{
    Spawn what { command, {}, {}, {} };
    what.runsTheRenderer = false;
    return run (what);
}

pid_t startRenderer (const std::vector<std::string>& arguments, const StandardStreams& streams)
{
    return startRendererUnder ({}, arguments, streams);
}

// The caller passes the pid to waitForRenderer, or the ended child stays a zombie until the test
// program exits.
pid_t startRendererUnder (const std::vector<std::string>& command, const std::vector<std::string>& arguments, const StandardStreams& streams)
{
    const auto pathOr = [] (const juce::File& file) { return file == juce::File() ? std::string ("/dev/null") : pathOf (file); };
    Spawn what { command, arguments, {}, {} };
    what.inPath = pathOr (streams.input);
    return spawn (what, pathOr (streams.output), pathOr (streams.error));
}

RunResult runRendererOnStreams (const std::vector<std::string>& arguments, const juce::File& standardInput, const juce::File& standardOutput,
                                const juce::File& workingDirectory)
{
    juce::TemporaryFile err (".err");
    Spawn what { {}, arguments, {}, workingDirectory };
    what.inPath = pathOf (standardInput);
    auto result = waitForRenderer (spawn (what, pathOf (standardOutput), pathOf (err.getFile())));
    result.err = err.getFile().loadFileAsString().toStdString();
    return result;
}

// Polls the process's descriptors every 5 ms. It counts descriptors, so one file opened twice
// counts as two.
bool waitUntilWritingFiles (pid_t pid, const juce::File& folder, size_t numFiles, juce::int64 minBytes)
{
    // The closing slash keeps a neighbour such as "out2" from matching "out".
    const auto prefix = folder.getFullPathName() + "/";
    const auto descriptors = juce::File ("/proc/" + juce::String (pid) + "/fd");

    // Unsigned subtraction gives the right elapsed time even when the counter wraps.
    for (const auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < 20000; juce::Thread::sleep (5))
    {
        size_t writing = 0;

        // A file without a name shows there as the folder's path, a number and "(deleted)".
        for (const auto& entry : juce::RangedDirectoryIterator (descriptors, false, "*", juce::File::findFiles))
        {
            struct stat status = {};
            const auto path = entry.getFile().getFullPathName();

            // stat follows the /proc entry to the open file itself, so it gets a size even after
            // the name is gone. A descriptor closed since the listing fails here and is not
            // counted.
            if (entry.getFile().getLinkedTarget().getFullPathName().startsWith (prefix) && ::stat (path.toRawUTF8(), &status) == 0
                && S_ISREG (status.st_mode) && status.st_size > minBytes)
                ++writing;
        }

        if (writing >= numFiles)
            return true;
    }

    return false;
}

ScratchFolder::ScratchFolder()
    // ctest runs the tests of this program in processes of their own at the same time.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("quintarelo-render-test-" + juce::String (::getpid()), "", false))
{
    // Only a free name was chosen above; a second folder in the same process gets another name
    // because this one now exists.
    folder.createDirectory();
}

// JUCE's deleteRecursively leaves what is neither a file nor a folder, a socket for one.
ScratchFolder::~ScratchFolder()
{
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (pathOf (folder), ignored);
}

std::vector<std::string> namesIn (const juce::File& folder)
{
    std::vector<std::string> names;

    for (const auto& entry : std::filesystem::directory_iterator (pathOf (folder)))
        names.push_back (entry.path().filename().string());

    // The iterator's order is unspecified, and tests compare whole lists.
    std::sort (names.begin(), names.end());
    return names;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to a file that exists, so old bytes would stay in front.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    // An empty block has no data pointer, which the stream would copy from even for nothing.
    if (! bytes.isEmpty())
        stream.write (bytes.getData(), bytes.getSize());

    return file;
}

// The path skips juce::String, so a name that is not valid UTF-8 arrives unchanged. The parent
// folder must already exist.
std::string writeFileAt (const std::string& path, const juce::MemoryBlock& bytes)
{
    std::ofstream (path, std::ios::binary | std::ios::trunc).write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
    return path;
}

juce::File writeMidiFile (const juce::File& file, const juce::MidiFile& midi, int format)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    midi.writeTo (stream, format);
    return file;
}

juce::File writeHits (const juce::File& file, int first, int numHits)
{
    juce::MidiMessageSequence track;

    // Notes wrap within 36 to 47, and 240 of 480 ticks is an eighth. With first 4 and 5 hits:
    // notes 40 to 44, velocities 40 to 68, the last at tick 960, one second in. Velocity stays
    // within 127 for up to 13 hits.
    for (int i = 0; i < numHits; ++i)
        track.addEvent (juce::MidiMessage::noteOn (10, 36 + (first + i) % 12, (juce::uint8) (40 + 7 * i)).withTimeStamp (240.0 * i));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (track);
    return writeMidiFile (file, midi, 0);
}

juce::int64 framesUntilTheKitFallsSilent (const juce::File& midiFile, int sampleRate, int blockSize)
{
    const render::MidiSchedule schedule (midiFile, sampleRate);
    std::vector<FrameNote> notes;

    for (const auto& event : schedule.readAll())
        notes.push_back ({ event.frame, event.message });

    return framesUntilSilent (notes, schedule.framesToRender (0.0), blockSize);
}

DecodedWav readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The reader owns the stream, and true has it deleted when opening fails too.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    // An unreadable file gives no samples and 0 bits.
    if (reader == nullptr)
        return {};

    DecodedWav decoded { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate,
                         (int) reader->bitsPerSample, reader->usesFloatingPointData };
    // Integer samples are scaled to floats within ±1: 16384 in 16 bits becomes 0.5.
    reader->read (&decoded.audio, 0, decoded.audio.getNumSamples(), 0, true, true);
    return decoded;
}
} // namespace quintarelo::test
