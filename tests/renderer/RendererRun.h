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

// Runs the built renderer with the arguments, stdout and stderr into files of their own.
RunResult runRenderer (const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment = {});

// The same, run by the launcher, a command found on the PATH that runs the rest of its command
// line (strace, say).
RunResult runRendererUnder (const std::vector<std::string>& launcher, const std::vector<std::string>& arguments);

// Starts the renderer without waiting; its output goes to /dev/null.
pid_t startRenderer (const std::vector<std::string>& arguments);
RunResult waitForRenderer (pid_t pid);

// A fresh, empty folder under the temporary folder, removed with everything in it.
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File get (const juce::String& name) const { return folder.getChildFile (name); }
    std::string path (const juce::String& name) const { return get (name).getFullPathName().toStdString(); }
    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
};

// The names of every file in the folder, hidden ones included, sorted.
std::vector<std::string> namesIn (const juce::File& folder);

// The bytes as the whole of the file, an empty file included, its folder made when missing.
juce::File writeFile (const juce::File& file, const juce::MemoryBlock& bytes);

juce::File writeMidiFile (const juce::File& file, const juce::MidiFile& midi, int format);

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
