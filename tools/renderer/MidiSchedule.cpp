#include "MidiSchedule.h"

#include "MidiFileChecks.h"
#include "RenderFailure.h"

namespace quintarelo::render
{
namespace
{
juce::MemoryBlock readWhole (const juce::File& file)
{
    const auto name = file.getFullPathName();

    if (file.isDirectory())
        throw RenderFailure (name + ": is a folder, not a MIDI file");

    if (! file.existsAsFile())
        throw RenderFailure (name + ": no such file");

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        throw RenderFailure (name + ": cannot be read: " + stream.getStatus().getErrorMessage());

    juce::MemoryBlock bytes;
    stream.readIntoMemoryBlock (bytes);
    return bytes;
}

juce::int64 frameAt (double seconds, double sampleRate) { return (juce::int64) std::llround (seconds * sampleRate); }
} // namespace

MidiSchedule loadMidiSchedule (const juce::File& file, double sampleRate)
{
    const auto bytes = readWhole (file);
    const auto notMidi = file.getFullPathName() + ": not a Standard MIDI File: ";

    if (const auto fault = findMidiFileFault (bytes); fault.isNotEmpty())
        throw RenderFailure (notMidi + fault);

    juce::MidiFile midiFile;
    juce::MemoryInputStream stream (bytes, false);

    if (! midiFile.readFrom (stream, false))
        throw RenderFailure (notMidi + "its events cannot be read");

    midiFile.convertTimestampTicksToSeconds();

    MidiSchedule schedule;

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        for (const auto* holder : *midiFile.getTrack (t))
        {
            const auto frame = frameAt (holder->message.getTimeStamp(), sampleRate);
            schedule.lastEventFrame = std::max (schedule.lastEventFrame, frame);

            if (! holder->message.isMetaEvent())
                schedule.events.push_back ({ holder->message, frame });
        }
    }

    // Stable, so events at the same frame keep their track order and their order in the track.
    std::stable_sort (schedule.events.begin(), schedule.events.end(),
                      [] (const auto& a, const auto& b) { return a.frame < b.frame; });

    return schedule;
}
} // namespace quintarelo::render
