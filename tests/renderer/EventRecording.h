#pragma once

#include "RawMidi.h"

#include <map>
#include <string>
#include <vector>

namespace quintarelo::test
{
// One event as the recording fixture instrument was handed it.
struct RecordedEvent
{
    std::string kind; // noteOn, noteOff, polyPressure, sysex, or "event TYPE" for any other
    int offset = 0, bus = 0;
    int channel = 0, pitch = 0, length = 0, noteId = 0;
    float value = 0.0f, tuning = 0.0f; // velocity or pressure
    Bytes bytes;                       // of a SysEx
};

struct RecordedBlock
{
    int numSamples = 0, numOutputs = 0, outputChannels = 0;
    std::vector<RecordedEvent> events;
};

// What one instance of the fixture recorded: its calls in order, each run of process calls as
// one "process" entry, and the blocks of each run.
struct InstanceRecording
{
    std::vector<std::string> calls;
    std::vector<std::vector<RecordedBlock>> runs;
};

// The file the fixture wrote, by instance; a line it cannot read fails the calling test.
std::map<int, InstanceRecording> readEventRecording (const juce::File& file);
} // namespace quintarelo::test
