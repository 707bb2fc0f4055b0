#pragma once

#include "MidiSchedule.h"

#include <gtest/gtest.h>

namespace quintarelo::test
{
// That the schedule plays the events of the file, as JUCE's reader reads that file whole, at the
// same frames and in the same order, and ends at the same frame. JUCE's reader must take the file.
::testing::AssertionResult playsAsTheFrameworkReads (const render::MidiSchedule& schedule, const juce::MemoryBlock& file, double sampleRate);
} // namespace quintarelo::test
