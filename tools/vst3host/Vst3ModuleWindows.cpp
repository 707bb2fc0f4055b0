/*
 * Wraps the Win32 loader: the handle that open returns is what find looks exports up in and what
 * close gives back.
 */
#include "Vst3ModuleLoading.h"

#include <windows.h>

namespace quintarelo::vst3host::moduleLoading
{
void* open (const char* path, std::string& error)
{
    auto* library = LoadLibraryA (path);

    // The error code is per thread and later calls may overwrite it, so it is read at once; a DLL
    // that can't be found gives 126.
    if (library == nullptr)
        error = "LoadLibrary failed with Windows error " + std::to_string (GetLastError());

    return library;
}

// Not needed on Windows, where nothing forks: the Python module, which asks for it in a forked
// child, is built for Linux alone.
void* openCopy (const char*, std::string& error)
{
    error = "a copy of its own of a module's library is not supported on Windows";
    return nullptr;
}

void close (void* library)
{
    // Drops one reference; once the last is gone, the pointers from find dangle.
    FreeLibrary (static_cast<HMODULE> (library));
}

EntryPoints find (void* library)
{
    // A missing export gives null, which the casts below keep.
    const auto exported = [library] (const char* name) { return reinterpret_cast<void*> (GetProcAddress (static_cast<HMODULE> (library), name)); };

    auto* initDll = reinterpret_cast<bool (PLUGIN_API*)()> (exported ("InitDll"));
    auto* exitDll = reinterpret_cast<bool (PLUGIN_API*)()> (exported ("ExitDll"));

    EntryPoints found;
    found.getFactory = reinterpret_cast<decltype (found.getFactory)> (exported ("GetPluginFactory"));
    found.names = "InitDll, ExitDll and GetPluginFactory";

    // InitDll takes no handle, so unlike ModuleEntry it needs no lambda around it.
    if (initDll != nullptr)
        found.enter = initDll;

    if (exitDll != nullptr)
        found.exit = exitDll;

    return found;
}
} // namespace quintarelo::vst3host::moduleLoading
