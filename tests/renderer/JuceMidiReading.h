#pragma once

#include "MidiSchedule.h"

#include <gtest/gtest.h>

namespace quintarelo::test
{
// That the schedule plays the events of the file, as JUCE's reader reads that file whole, in the
// same order, each at the frame nearest its exact time, which JUCE's seconds give but for their
// rounding of ties and of 30 drop-frame time code; and that it ends at the same frame. JUCE's
// reader must take the file.
::testing::AssertionResult playsAsJuceReads (const render::MidiSchedule& schedule, const juce::MemoryBlock& file, int sampleRate);
} // namespace quintarelo::test
