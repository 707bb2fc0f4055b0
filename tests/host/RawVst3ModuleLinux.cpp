/*
 * Loads a VST 3 module with dlopen, enters it and takes its factory, keeping a message for the
 * step that failed.
 */
#include "RawVst3Host.h"

#include <dlfcn.h>

namespace quintarelo::test
{
RawVst3Module::RawVst3Module (const char* path)
{
    // RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded later.
    handle = dlopen (path, RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        error = std::string ("dlopen failed: ") + dlerror();
        return;
    }

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*) ();

    auto* moduleEntry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto* getPluginFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));

    // ModuleExit is looked up here already, because the destructor calls it without checking for
    // null.
    if (moduleEntry == nullptr || getPluginFactory == nullptr || dlsym (handle, "ModuleExit") == nullptr)
    {
        error = "the module does not export ModuleEntry, ModuleExit and GetPluginFactory";
        return;
    }

    entered = moduleEntry (handle);

    if (! entered)
    {
        error = "ModuleEntry returned false";
        return;
    }

    factory = getPluginFactory();

    if (factory == nullptr)
        error = "GetPluginFactory returned null";
}

RawVst3Module::~RawVst3Module()
{
    // The factory goes first and dlclose last, since both release and ModuleExit run code inside
    // the library.
    if (factory != nullptr)
        factory->release();

    if (entered)
        reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"))();

    if (handle != nullptr)
        dlclose (handle);
}
} // namespace quintarelo::test
