#pragma once

#include "FileArgument.h"
#include "Vst3Instrument.h"

namespace quintarelo::python
{
// A VST 3 bundle as the module holds it: opened once in a process and kept open until the
// process ends, with the first instance made of it kept beside it.
struct OpenBundle;

// The bundle, opened if this process has not opened it yet. Call it with the GIL held: the GIL
// keeps two threads from opening one bundle at once, and Python's threads from reading the
// environment while the first instance is made. Throws a RenderFailure as openBundleLibrary does.
//
// A JUCE plug-in starts its message thread with its first instance, and that thread at once
// connects to the X display DISPLAY names (or ":0.0"), which a render has no use for, and where
// the display's events make it fork. DISPLAY names none while that instance is made, and is then
// put back as it was; kept for as long as the process runs, the instance keeps the thread from
// ending and starting again, and the plug-in from looking at DISPLAY again.
//
// A forked child has none of its parent's threads, the plug-in's message thread among them: there
// a bundle the parent opened is opened afresh, from a copy of its library, and every instance of
// the parent's is left as it is, never called into again.
OpenBundle& openBundle (const render::FileArgument& bundle);

// The calling thread's instance of the bundle at that rate and block size, made on first use and
// restarted on each later one, as a host does between renders. Any thread may call it, without
// the GIL. A thread's instances go with the thread; the main thread's are left as the process
// exits. Throws a RenderFailure as openBundleLibrary does.
vst3host::Vst3Instrument& instrumentFor (OpenBundle& bundle, int sampleRate, int blockSize);
} // namespace quintarelo::python
