#include "Vst3ModuleLoading.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::vst3host::moduleLoading
{
void* open (const char* path, std::string& error)
{
    auto* library = dlopen (path, RTLD_LAZY | RTLD_LOCAL);

    if (library == nullptr)
        error = dlerror();

    return library;
}

// The dynamic loader knows a library by its file, so a copy of the file in memory is another
// library to it, loaded afresh. The copy stays open: the loader also knows a library by the name
// it was opened by, which another copy under the same descriptor's number would have.
void* openCopy (const char* path, std::string& error)
{
    const auto failed = [&error] (const char* reason) -> void* {
        error = reason;
        return nullptr;
    };

    const int original = ::open (path, O_RDONLY | O_CLOEXEC);
    const juce::ScopeGuard closing { [original] {
        if (original >= 0)
            ::close (original);
    } };

    struct stat status = {};

    if (original < 0 || ::fstat (original, &status) != 0)
        return failed (std::strerror (errno));

    const int copy = ::memfd_create (std::filesystem::path (path).filename().c_str(), MFD_CLOEXEC);

    if (copy < 0)
        return failed (std::strerror (errno));

    for (off_t copied = 0; copied < status.st_size;)
    {
        if (::sendfile (copy, original, &copied, (size_t) (status.st_size - copied)) <= 0)
        {
            const auto* reason = std::strerror (errno);
            ::close (copy);
            return failed (reason);
        }
    }

    auto* library = open (("/proc/self/fd/" + std::to_string (copy)).c_str(), error);

    if (library == nullptr)
        ::close (copy);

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
