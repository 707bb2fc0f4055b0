#pragma once

namespace quintarelo::render
{
// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, read-only for standard
// input and write-only for the others, and remembers which were: a closed one would go to the
// next file the process opens, and JUCE opens sockets and pipes as it starts, so that
// what was meant for standard output would go into one of those. Call it first in main, before
// any thread starts and before JUCE starts. False when /dev/null cannot be opened.
bool openClosedStandardStreams();

// Whether the descriptor, 0, 1 or 2, was closed when the process started.
bool wasClosedAtStart (int descriptor);
} // namespace quintarelo::render
