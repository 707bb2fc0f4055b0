/*
 * Loads a VST 3 module with LoadLibrary, enters it through InitDll and takes its factory, keeping
 * a message for the step that failed.
 */
#include "RawVst3Host.h"

#include <windows.h>

namespace quintarelo::test
{
namespace
{
// Call this straight after the failing step, as a later Windows call may overwrite the thread's
// last error.
std::string lastErrorOf (const char* step)
{
    return std::string (step) + " failed with Windows error " + std::to_string (GetLastError());
}

template <typename Function>
Function exported (void* module, const char* name)
{
    // GetProcAddress gives null for a name that is not exported, and the casts keep it null for
    // the callers to test.
    return reinterpret_cast<Function> (reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (module), name)));
}
} // namespace

RawVst3Module::RawVst3Module (const char* path)
{
    handle = LoadLibraryA (path);

    if (handle == nullptr)
    {
        error = lastErrorOf ("LoadLibrary");
        return;
    }

    using EntryFunction = bool (PLUGIN_API*)();
    using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();

    auto* initDll = exported<EntryFunction> (handle, "InitDll");
    auto* getPluginFactory = exported<FactoryFunction> (handle, "GetPluginFactory");

    // ExitDll is checked before InitDll runs, because the destructor calls it without a test of
    // its own.
    if (initDll == nullptr || getPluginFactory == nullptr || exported<EntryFunction> (handle, "ExitDll") == nullptr)
    {
        error = "the module does not export InitDll, ExitDll and GetPluginFactory";
        return;
    }

    entered = initDll();

    if (! entered)
    {
        error = "InitDll returned false";
        return;
    }

    factory = getPluginFactory();

    if (factory == nullptr)
        error = "GetPluginFactory returned null";
}

RawVst3Module::~RawVst3Module()
{
    if (factory != nullptr)
        factory->release();

    // Runs only if InitDll returned true, and before FreeLibrary, which may unmap the function.
    if (entered)
        exported<bool (PLUGIN_API*)()> (handle, "ExitDll")();

    if (handle != nullptr)
        FreeLibrary (static_cast<HMODULE> (handle));
}
} // namespace quintarelo::test
