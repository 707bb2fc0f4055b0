#include "MidiSchedule.h"

#include "MidiFileChecks.h"
#include "RenderFailure.h"

namespace quintarelo::render
{
namespace
{
// MIDI files run to kilobytes, rarely a few megabytes. Reading stops past this, so that a huge
// file or an endless device is refused instead of exhausting memory.
constexpr size_t largestMidiFileBytes = 16 * 1024 * 1024;

// Longer renders are refused rather than left to fill the disk; this also keeps every frame
// number far inside 64 bits.
constexpr double longestRenderSeconds = 24.0 * 60.0 * 60.0;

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
    stream.readIntoMemoryBlock (bytes, (ssize_t) largestMidiFileBytes + 1);

    if (bytes.getSize() > largestMidiFileBytes)
        throw RenderFailure (name + ": larger than 16 MB, too large for a MIDI file");

    return bytes;
}

// JUCE reads three data bytes for every tempo change, so a shorter one would set the tempo from
// whatever memory follows it.
juce::String findShortTempoChange (const juce::MidiFile& midiFile)
{
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        for (const auto* holder : *midiFile.getTrack (t))
            if (const auto& m = holder->message; m.isTempoMetaEvent() && m.getMetaEventLength() < 3)
                return "track " + juce::String (t + 1) + " has a tempo change with " + juce::String (m.getMetaEventLength())
                       + " data bytes, not 3";

    return {};
}

double lastEventSeconds (const juce::MidiFile& midiFile)
{
    double last = 0.0;

    for (int t = 0; t < midiFile.getNumTracks(); ++t)
        last = std::max (last, midiFile.getTrack (t)->getEndTime());

    return last;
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

    if (const auto fault = findShortTempoChange (midiFile); fault.isNotEmpty())
        throw RenderFailure (notMidi + fault);

    midiFile.convertTimestampTicksToSeconds();

    if (const auto seconds = lastEventSeconds (midiFile); seconds > longestRenderSeconds)
        throw RenderFailure (file.getFullPathName() + ": its events run for " + juce::String (seconds / 3600.0, 1)
                             + " hours, longer than the 24 hours quintarelo-render renders");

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
