// quintarelo-render: plays Standard MIDI Files through a VST 3 instrument into WAV and FLAC files.

#include "CommandLine.h"
#include "KeptOutputs.h"
#include "OutputDestination.h"
#include "OutputsOverInputs.h"
#include "ProgressAndSummary.h"
#include "RenderBatch.h"
#include "RenderFile.h"
#include "RenderRecord.h"
#include "StandardStreams.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

using namespace quintarelo::render;

namespace
{
// A renderer needs no display. A plug-in that finds one connects to it on its message thread, and
// JUCE there answers the display's events by forking a settings reader, a child that
// hangs before it execs when another thread held the allocator's lock at the fork (as
// AddressSanitizer's allocator allows). Without DISPLAY JUCE tries ":0.0", so DISPLAY
// gets a name that Xlib refuses without connecting. Set before any thread starts, as setenv needs.
void hideDisplays()
{
    setenv ("DISPLAY", "none", 1);
    unsetenv ("WAYLAND_DISPLAY");
}

// The build tree lays its bundle out at QUINTARELO_BUILD_TREE_BUNDLE, relative to the folder of
// its own renderer, found from where the program runs, so that a build tree that is moved still
// finds its bundle; the renderer built to be installed has none.
PluginSearch pluginSearch()
{
    return PluginSearch::ofBuildTree (juce::File ("/proc/self/exe").getLinkedTarget().getParentDirectory(), QUINTARELO_BUILD_TREE_BUNDLE);
}

int renderOne (InstrumentSource& instruments, const RenderOptions& options)
{
    std::unique_ptr<quintarelo::vst3host::Vst3Instrument> instrument;
    std::atomic<double> done { 0.0 };
    ProgressDisplay progress ([&done] { return done.load (std::memory_order_relaxed); },
                              options.quiet ? ProgressTerminal() : ProgressTerminal::standardError());

    const RenderTarget target { options.input, options.output, options.picture, options.onsets };
    refuseOutputsOverInputs ({ target });
    refuseOutputsNamedTwice ({ target });
    refuseFolderAsOutput (target.output);
    refuseUnnamedFormat (target.output);
    refuseKeepingOutputsMadeOtherwise ({ target }, options, instruments);

    // Encoding and writing take long enough beside playing to run beside it (docs/benchmarks.md).
    ChunkedConsumer writing (true);
    const auto summary = renderFile (instruments, instrument, target, options, writing,
                                     [&done] (double fraction) { done.store (fraction, std::memory_order_relaxed); });
    instruments.retire (std::move (instrument));
    progress.stop();

    // Where standard output carries an output, the summary goes beside the warnings.
    const auto outputs = target.outputs();
    const auto writesStandardOutput = std::any_of (outputs.begin(), outputs.end(), writesIntoStandardOutput);

    if (options.quiet)
        reportWarnings (summary);
    else
        report (summary, writesStandardOutput ? std::cerr : std::cout);

    return 0;
}

// Each line of the failure's message, after the program's name.
void printFailure (const juce::String& message)
{
    for (const auto& line : juce::StringArray::fromLines (message))
        std::cerr << "quintarelo-render: " << line << "\n";

    std::cerr.flush();
}

// Once every output is whole, nothing the plug-in does as its instances end and its library is
// unloaded can change them, and the JUCE it is built on takes milliseconds to stop its message thread, so
// the process ends without waiting for that. Failures still unwind, ending everything in order.
[[noreturn]] void endLeavingPluginLoaded (int exitStatus)
{
    std::cout.flush();
    std::cerr.flush();
    std::_Exit (exitStatus);
}
} // namespace

int main (int argc, char* argv[])
{
    // Before anything opens a file, which would take the place of a closed one.
    if (! openClosedStandardStreams())
    {
        std::fputs ("quintarelo-render: /dev/null cannot be opened in place of a closed standard stream\n", stderr);
        return 1;
    }

    hideDisplays();

    // For the picture's fonts and JUCE's shared objects; the plug-in runs its own.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        const std::vector<std::string> arguments (argv + 1, argv + argc);
        const auto search = pluginSearch();
        const auto options = parseOptions (arguments, search);

        if (options.helpWanted)
        {
            std::cout << usage (search);
            return 0;
        }

        if (options.versionWanted)
        {
            std::cout << versionLine() << std::endl;
            return 0;
        }

        InstrumentSource instruments (options.plugin, (double) options.sampleRate, options.blockSize);
        endLeavingPluginLoaded (options.isBatch() ? renderBatch (instruments, options) : renderOne (instruments, options));
    }
    catch (const RenderFailure& failure)
    {
        printFailure (failure.what());
        return failure.exitStatus;
    }
    catch (const std::exception& e)
    {
        printFailure (e.what());
        return 1;
    }
}
