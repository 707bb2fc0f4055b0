#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <functional>
#include <string>

namespace quintarelo::vst3host::moduleLoading
{
// What differs between the systems in opening a VST 3 module, one unit for each:
// Vst3ModuleLinux.cpp (dlopen, ModuleEntry with the library handle, ModuleExit) and
// Vst3ModuleWindows.cpp (LoadLibrary, InitDll, ExitDll). Vst3Module does the rest.

// The library, or null with the system's reason in error.
void* open (const char* path, std::string& error);

// A library of its own, loaded from a copy of the file at path, or null with the reason in error.
void* openCopy (const char* path, std::string& error);

void close (void* library);

// The module's entry and exit functions and its factory function; each empty or null where the
// library does not export it, and names the three as the system's hosts know them.
struct EntryPoints
{
    std::function<bool()> enter, exit;
    Steinberg::IPluginFactory*(PLUGIN_API* getFactory)() = nullptr;
    const char* names = "";
};

EntryPoints find (void* library);
} // namespace quintarelo::vst3host::moduleLoading
