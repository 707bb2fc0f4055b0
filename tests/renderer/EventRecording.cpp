/*
 * Turns a text recording, each line led by an instance number, into one InstanceRecording per
 * instance. A process line opens a block and says how many of that instance's next lines are its
 * events; readEvent parses those, and other lines are kept as call text. A line whose fields
 * cannot be read fails the running test, and reading goes on.
 */
#include "EventRecording.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quintarelo::test
{
namespace
{
Bytes fromHex (const std::string& hex)
{
    Bytes bytes;

    // Two digits make a byte, so "f07e" gives f0 7e; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back ((juce::uint8) std::stoi (hex.substr (i, 2), nullptr, 16));

    return bytes;
}

RecordedEvent readEvent (const std::string& kind, std::istringstream& fields)
{
    RecordedEvent event;
    event.kind = kind;

    if (kind == "event")
    {
        int type = 0;
        fields >> type;
        event.kind += " " + std::to_string (type);
    }

    fields >> event.offset >> event.bus;

    // Fields a kind does not carry keep their defaults. A sysex without hex leaves the stream
    // failed, which the caller reports.
    if (kind == "noteOn")
        fields >> event.channel >> event.pitch >> event.value >> event.tuning >> event.length >> event.noteId;
    else if (kind == "noteOff")
        fields >> event.channel >> event.pitch >> event.value >> event.tuning >> event.noteId;
    else if (kind == "polyPressure")
        fields >> event.channel >> event.pitch >> event.value >> event.noteId;
    else if (std::string hex; kind == "sysex" && fields >> hex)
        event.bytes = fromHex (hex);

    return event;
}
} // namespace

std::map<int, InstanceRecording> readEventRecording (const juce::File& file)
{
    std::map<int, InstanceRecording> instances;
    std::map<int, int> eventsToCome;
    juce::StringArray lines;
    file.readLines (lines);

    for (const auto& line : lines)
    {
        if (line.isEmpty())
            continue;

        std::istringstream fields (line.toStdString());
        int instance = 0;
        std::string call;

        if (! (fields >> instance >> call))
        {
            ADD_FAILURE() << "unreadable line in the recording: " << line;
            continue;
        }

        auto& recording = instances[instance];

        // Counted per instance, so lines of several instances may interleave. The count exceeds
        // zero only after a process line has made the run and block that back() needs.
        if (eventsToCome[instance] > 0)
        {
            --eventsToCome[instance];
            recording.runs.back().back().events.push_back (readEvent (call, fields));
        }
        else if (call == "process")
        {
            // Any other call between two process lines starts a new run.
            if (recording.calls.empty() || recording.calls.back() != "process")
            {
                recording.calls.push_back ("process");
                recording.runs.emplace_back();
            }

            auto& block = recording.runs.back().emplace_back();
            fields >> block.numSamples >> block.numOutputs >> block.outputChannels >> eventsToCome[instance];
        }
        else
        {
            recording.calls.push_back (line.fromFirstOccurrenceOf (" ", false, false).toStdString());
        }

        if (fields.fail())
            ADD_FAILURE() << "unreadable line in the recording: " << line;
    }

    return instances;
}
} // namespace quintarelo::test
