#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace quintarelo::test
{
using Bytes = std::vector<juce::uint8>;

// A MIDI variable-length quantity, as delta times and meta lengths are written.
Bytes variableLength (juce::uint32 value);

// A Standard MIDI File put together from raw track bytes, for files JUCE's writer would not make.
juce::MemoryBlock rawMidiFile (int format, int division, const std::vector<Bytes>& tracks);
} // namespace quintarelo::test
