#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <functional>
#include <string>

namespace quintarelo::vst3host
{
// A VST 3 module's library opened the way a VST 3 host opens it: on Linux dlopen, ModuleEntry with
// the library handle and GetPluginFactory; on Windows LoadLibrary, InitDll and GetPluginFactory
// (Vst3ModuleLoading.h). A module without the entry or the exit function is entered and left
// without it. The destructor undoes the steps in reverse.
class Vst3Module
{
public:
    // Which step failed, if any.
    enum class Failure
    {
        none,
        notOpened,         // the system could not load the library: getError() has its reason
        noFactoryFunction, // it exports no GetPluginFactory
        entryRefused,      // its entry function returned false
        noFactory          // GetPluginFactory returned null
    };

    // Which instance of the library the process gets.
    enum class Library
    {
        // The one the system's loader has, opened now or already open.
        shared,
        // One of its own, loaded from a copy of the library's file: the library's statics and its
        // threads start afresh, as in a forked child, where the threads of the one the parent
        // opened are gone. Linux only, where it needs /proc; on Windows it is not opened.
        ownCopy
    };

    // libraryPath is the library's path as the system calls take it.
    explicit Vst3Module (const std::string& libraryPath, Library library = Library::shared);
    ~Vst3Module();

    // Null when any step failed; getFailure() then says which, and getError() in words.
    Steinberg::IPluginFactory* getFactory() const noexcept { return factory; }
    Failure getFailure() const noexcept { return failure; }
    const std::string& getError() const noexcept { return error; }

    // Whether the library exports both the entry and the exit function of its system.
    bool hasEntryAndExit() const noexcept { return hasEntry && static_cast<bool> (exitModule); }

private:
    void* handle = nullptr;
    std::function<bool()> exitModule;
    bool hasEntry = false, entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Failure failure = Failure::none;
    std::string error;

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;
};
} // namespace quintarelo::vst3host
