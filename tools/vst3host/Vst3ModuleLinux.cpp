#include "Vst3ModuleLoading.h"

#include <dlfcn.h>

namespace quintarelo::vst3host::moduleLoading
{
void* open (const char* path, std::string& error)
{
    auto* library = dlopen (path, RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        error = dlerror();

    return library;
}

void close (void* library)
{
    dlclose (library);
}

EntryPoints find (void* library)
{
    auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (library, "ModuleEntry"));
    auto* moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit"));

    EntryPoints found;
    found.getFactory = reinterpret_cast<decltype (found.getFactory)> (dlsym (library, "GetPluginFactory"));
    found.names = "ModuleEntry, ModuleExit and GetPluginFactory";

    if (moduleEntry != nullptr)
        found.enter = [moduleEntry, library] { return moduleEntry (library); };

    if (moduleExit != nullptr)
        found.exit = moduleExit;

    return found;
}
} // namespace quintarelo::vst3host::moduleLoading
