#include "ProcessInstruments.h"

#include "BundleLibrary.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <pthread.h>
#include <string>
#include <tuple>

namespace quintarelo::python
{
struct OpenBundle
{
    juce::String name; // how messages name it
    std::unique_ptr<vst3host::Vst3Bundle> bundle;
    std::unique_ptr<vst3host::Vst3Instrument> firstInstance;
};

namespace
{
// The forks since the process began, counted in each child: what was opened before the last of
// them is a parent's.
std::atomic<unsigned> forks { 0 };

unsigned forksSoFar() { return forks.load (std::memory_order_relaxed); }

// The bundles opened in this process, by the path the kernel resolves them by. Never freed: the
// plug-in is not unloaded, and a parent's bundles are not called into again.
struct OpenedBundles
{
    unsigned forks = 0;
    std::map<std::string, OpenBundle*> bundles, parents;
};

OpenedBundles& openedBundles()
{
    static auto* opened = new OpenedBundles;
    return *opened;
}

// DISPLAY names no display while it lives, then holds what it held.
class DisplayHidden
{
public:
    DisplayHidden()
    {
        if (const auto* display = std::getenv ("DISPLAY"))
            was = display;

        // Xlib refuses this name without connecting; without DISPLAY, JUCE would try ":0.0".
        setenv ("DISPLAY", "none", 1);
    }

    ~DisplayHidden()
    {
        if (was)
            setenv ("DISPLAY", was->c_str(), 1);
        else
            unsetenv ("DISPLAY");
    }

private:
    std::optional<std::string> was;
};

// One thread's instances, by bundle, rate and block size.
struct ThreadInstruments
{
    unsigned forks = forksSoFar();
    std::map<std::tuple<const OpenBundle*, int, int>, std::unique_ptr<vst3host::Vst3Instrument>> instruments;

    // The forking thread's instances, which its child has too, are left as they are: ending one
    // would wait for the parent's message thread.
    void leaveParents()
    {
        if (forks == forksSoFar())
            return;

        for (auto& entry : instruments)
            entry.second.release();

        instruments.clear();
        forks = forksSoFar();
    }
};

void endThreadInstruments (void* instruments)
{
    auto* ending = static_cast<ThreadInstruments*> (instruments);
    ending->leaveParents();
    delete ending;
}

// A key rather than a thread_local, whose destructor would end the main thread's instances as the
// process exits: in a forked child that exits without a render, those are its parent's, and
// ending one waits for ever for the parent's message thread. The key's destructor runs for the
// threads that end, not for the process.
struct Hosting
{
    pthread_key_t threadInstruments {};

    Hosting()
    {
        pthread_key_create (&threadInstruments, endThreadInstruments);
        pthread_atfork (nullptr, nullptr, [] { forks.fetch_add (1, std::memory_order_relaxed); });
    }
};

// As the module is loaded, before the process can fork with anything of it open.
const Hosting hosting;

ThreadInstruments& threadInstruments()
{
    auto* mine = static_cast<ThreadInstruments*> (pthread_getspecific (hosting.threadInstruments));

    if (mine == nullptr)
    {
        mine = new ThreadInstruments;
        pthread_setspecific (hosting.threadInstruments, mine);
    }

    mine->leaveParents();
    return *mine;
}
} // namespace

OpenBundle& openBundle (const render::FileArgument& file)
{
    auto& opened = openedBundles();

    if (opened.forks != forksSoFar())
    {
        opened.parents.insert (opened.bundles.begin(), opened.bundles.end());
        opened.bundles.clear();
        opened.forks = forksSoFar();
    }

    if (const auto found = opened.bundles.find (file.path()); found != opened.bundles.end())
        return *found->second;

    // The dynamic loader would hand a child the library its parent opened, whose threads are gone.
    const auto library = opened.parents.count (file.path()) > 0 ? vst3host::Vst3Module::Library::ownCopy : vst3host::Vst3Module::Library::shared;
    auto bundle = render::openBundleLibrary (file, library);
    std::unique_ptr<vst3host::Vst3Instrument> first;

    {
        const DisplayHidden hidden;
        first = render::namingTheBundle (file.name(), [&bundle] { return bundle->createInstrument (44100.0, 512); });
    }

    auto* made = new OpenBundle { file.name(), std::move (bundle), std::move (first) };
    opened.bundles.emplace (file.path(), made);
    return *made;
}

vst3host::Vst3Instrument& instrumentFor (OpenBundle& bundle, int sampleRate, int blockSize)
{
    auto& instrument = threadInstruments().instruments[{ &bundle, sampleRate, blockSize }];

    if (instrument == nullptr || ! instrument->restart())
        instrument = render::namingTheBundle (bundle.name, [&] { return bundle.bundle->createInstrument (sampleRate, blockSize); });

    return *instrument;
}
} // namespace quintarelo::python
