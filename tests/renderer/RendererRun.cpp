#include "RendererRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quintarelo::test
{
namespace
{
// posix_spawn wants mutable C strings; these own them for the call.
struct CStrings
{
    explicit CStrings (std::vector<std::string> s) : strings (std::move (s))
    {
        for (auto& string : strings)
            pointers.push_back (string.data());

        pointers.push_back (nullptr);
    }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// The program is looked for on the PATH, as a shell would.
pid_t spawn (const std::vector<std::string>& commandLine, const std::vector<std::string>& extraEnvironment,
             const std::string& outPath, const std::string& errPath)
{
    std::vector<std::string> environment (extraEnvironment);

    for (auto** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back (*variable);

    CStrings args (commandLine), env (environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    pid_t pid = -1;
    const auto failed = posix_spawnp (&pid, commandLine[0].c_str(), &actions, nullptr, args.pointers.data(), env.pointers.data());
    posix_spawn_file_actions_destroy (&actions);

    return failed == 0 ? pid : -1;
}

std::vector<std::string> rendererCommand (const std::vector<std::string>& launcher, const std::vector<std::string>& arguments)
{
    auto commandLine = launcher;
    commandLine.emplace_back (QUINTARELO_RENDERER_PATH);
    commandLine.insert (commandLine.end(), arguments.begin(), arguments.end());
    return commandLine;
}

RunResult run (const std::vector<std::string>& commandLine, const std::vector<std::string>& extraEnvironment)
{
    juce::TemporaryFile out (".out"), err (".err");
    auto result = waitForRenderer (spawn (commandLine, extraEnvironment, out.getFile().getFullPathName().toStdString(),
                                          err.getFile().getFullPathName().toStdString()));
    result.out = out.getFile().loadFileAsString().toStdString();
    result.err = err.getFile().loadFileAsString().toStdString();
    return result;
}
} // namespace

RunResult waitForRenderer (pid_t pid)
{
    RunResult result;
    int status = 0;

    if (pid < 0 || waitpid (pid, &status, 0) != pid)
        return result;

    if (WIFEXITED (status))
        result.exitStatus = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.signal = WTERMSIG (status);

    return result;
}

RunResult runRenderer (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment)
{
    return run (rendererCommand ({}, arguments), extraEnvironment);
}

RunResult runRendererUnder (const std::vector<std::string>& launcher, const std::vector<std::string>& arguments)
{
    return run (rendererCommand (launcher, arguments), {});
}

pid_t startRenderer (const std::vector<std::string>& arguments) { return spawn (rendererCommand ({}, arguments), {}, "/dev/null", "/dev/null"); }

ScratchFolder::ScratchFolder()
    // ctest runs the tests of this program in processes of their own at the same time.
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("quintarelo-render-test-" + juce::String (::getpid()), "", false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder() { folder.deleteRecursively(); }

std::vector<std::string> namesIn (const juce::File& folder)
{
    std::vector<std::string> names;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.push_back (entry.getFile().getFileName().toStdString());

    std::sort (names.begin(), names.end());
    return names;
}

juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);

    // An empty block has no data pointer, which the stream would copy from even for nothing.
    if (! bytes.isEmpty())
        stream.write (bytes.getData(), bytes.getSize());

    return file;
}

juce::File writeMidiFile (const juce::File& file, const juce::MidiFile& midi, int format)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    midi.writeTo (stream, format);
    return file;
}

DecodedWav readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return {};

    DecodedWav decoded { juce::AudioBuffer<float> ((int) reader->numChannels, (int) reader->lengthInSamples), reader->sampleRate,
                         (int) reader->bitsPerSample, reader->usesFloatingPointData };
    reader->read (&decoded.audio, 0, decoded.audio.getNumSamples(), 0, true, true);
    return decoded;
}
} // namespace quintarelo::test
