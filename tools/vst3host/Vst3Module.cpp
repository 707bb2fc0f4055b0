/*
 * Opens a library, enters it and fetches its factory, stopping at the first step that fails and
 * recording the reason instead of throwing. The handle, the entered flag and the factory show how
 * far it got, and the destructor undoes just that much.
 */
#include "Vst3Module.h"

#include "Vst3ModuleLoading.h"

namespace quintarelo::vst3host
{
Vst3Module::Vst3Module (const std::string& libraryPath, Library library)
{
    handle = library == Library::shared ? moduleLoading::open (libraryPath.c_str(), error) : moduleLoading::openCopy (libraryPath.c_str(), error);

    if (handle == nullptr)
    {
        failure = Failure::notOpened;
        return;
    }

    const auto entryPoints = moduleLoading::find (handle);
    hasEntry = static_cast<bool> (entryPoints.enter);
    exitModule = entryPoints.exit;

    if (entryPoints.getFactory == nullptr)
    {
        failure = Failure::noFactoryFunction;
        error = "the library exports no GetPluginFactory";
        return;
    }

    // Without an entry function the module counts as entered, so an exit function it does export
    // is still called.
    entered = ! hasEntry || entryPoints.enter();

    if (! entered)
    {
        failure = Failure::entryRefused;
        error = std::string ("the module's entry function returned false (") + entryPoints.names + ")";
        return;
    }

    factory = entryPoints.getFactory();

    if (factory == nullptr)
    {
        failure = Failure::noFactory;
        error = "GetPluginFactory returned null";
    }
}

Vst3Module::~Vst3Module()
{
    if (factory != nullptr)
        factory->release();

    if (entered && exitModule)
        exitModule();

    // Comes last, since the factory's and the exit function's code lies in the library.
    if (handle != nullptr)
        moduleLoading::close (handle);
}
} // namespace quintarelo::vst3host
