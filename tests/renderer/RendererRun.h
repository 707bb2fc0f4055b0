#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace quintarelo::test
{
struct RunResult
{
    int exitStatus = -1; // -1 when killed by a signal
    int signal = 0;
    std::string out, err;
};

// Runs the built renderer with the arguments, stdout and stderr into files of their own, in the
// working directory when one is given.
RunResult runRenderer (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {},
                       const juce::File& workingDirectory = {});

// The same, as an argument of a command found on the PATH: {"strace", "-f"} runs it under strace.
RunResult runRendererUnder (const std::vector<std::string>& command, const std::vector<std::string>& arguments);

// The same, standard input read from one file and standard output written into another, which
// holds its bytes; the result's out is empty.
RunResult runRendererOnStreams (const std::vector<std::string>& arguments, const juce::File& standardInput, const juce::File& standardOutput,
                                const juce::File& workingDirectory = {});

// A command found on the PATH, run as the renderer is.
RunResult runCommand (const std::vector<std::string>& command);

// The files a started renderer's standard streams are opened on: /dev/null where none is given.
struct StandardStreams
{
    juce::File input, output, error;
};

// Starts the renderer without waiting.
pid_t startRenderer (const std::vector<std::string>& arguments, const StandardStreams& streams = {});

// The same, as an argument of a command, as runRendererUnder runs it.
pid_t startRendererUnder (const std::vector<std::string>& command, const std::vector<std::string>& arguments, const StandardStreams& streams = {});
RunResult waitForRenderer (pid_t pid);

// Waits up to 20 seconds for the process to have numFiles regular files open in the folder, named
// or not, each holding more than minBytes; false if it never does.
bool waitUntilWritingFiles (pid_t pid, const juce::File& folder, size_t numFiles, juce::int64 minBytes);

inline std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

// A fresh, empty folder under the temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File get (const juce::String& name) const { return folder.getChildFile (name); }
    std::string path (const juce::String& name) const { return pathOf (get (name)); }
    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
};

// The names of every file in the folder, hidden ones included, sorted, as their bytes.
std::vector<std::string> namesIn (const juce::File& folder);

// The whole of the file; nothing for a file that cannot be read.
juce::MemoryBlock bytesOf (const juce::File& file);

// The bytes as the whole of the file, an empty file included, its folder made when missing.
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes);

// The bytes as the whole of the file at path, whatever the bytes of its name.
std::string writeFileAt (const std::string& path, const juce::MemoryBlock& bytes);

juce::File writeMidiFile (const juce::File& file, const juce::MidiFile& midi, int format);

// A few hits of the drums from first, one every eighth at 120 bpm.
juce::File writeHits (const juce::File& file, int first, int numHits);

// How many frames a render of the MIDI file through the kit lasts without --tail, on until the
// kit has fallen silent: each note at the frame the renderer's schedule gives it, or with fixed
// blocks of blockSize at its block's first frame.
juce::int64 framesUntilTheKitFallsSilent (const juce::File& midiFile, int sampleRate, int blockSize = 1);

// The decoded WAV, with its sample rate and bits per sample.
struct DecodedWav
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bits = 0;
    bool floatingPoint = false;
};

DecodedWav readWav (const juce::File& file);
} // namespace quintarelo::test
