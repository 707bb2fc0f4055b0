#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// Why the bytes are not a Standard MIDI File of format 0 or 1 that JUCE's reader takes whole,
// or an empty string when they are. Walks the header and the chunk framing only; the events
// themselves are left to the reader.
juce::String findMidiFileFault (const juce::MemoryBlock& bytes);
} // namespace quintarelo::render
