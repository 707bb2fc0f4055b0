/*
 * Opens a plug-in's library only after checking that the path is a folder with the ending of a VST
 * 3 bundle and holds a regular file where this machine's library belongs. Each failed check throws
 * a RenderFailure that starts with the bundle's name, and namingTheBundle gives a Vst3Failure from
 * the opening the same form.
 */
#include "BundleLibrary.h"

#include "EscapedName.h"

#include <sys/stat.h>

namespace quintarelo::render
{
namespace
{
void checkIsBundle (const FileArgument& bundle)
{
    const auto name = bundle.name();
    const auto library = vst3host::libraryInBundle (bundle.fileName());
    struct stat status = {};

    if (::stat (bundle.path().c_str(), &status) != 0)
        throw RenderFailure (name + ": no such plug-in bundle");

    // stat follows symbolic links, so a link to a bundle folder passes too.
    if (! S_ISDIR (status.st_mode) || ! escapedName (bundle.fileName()).endsWithIgnoreCase (".vst3"))
        throw RenderFailure (name + ": not a VST 3 bundle (a folder named NAME.vst3)");

    if (::stat ((bundle.path() + "/" + library).c_str(), &status) != 0 || ! S_ISREG (status.st_mode))
        throw RenderFailure (name + ": not a VST 3 bundle for this machine: it has no " + escapedName (library));
}
} // namespace

std::unique_ptr<vst3host::Vst3Bundle> openBundleLibrary (const FileArgument& bundle, vst3host::Vst3Module::Library library)
{
    checkIsBundle (bundle);

    return namingTheBundle (bundle.name(), [&] {
        return std::make_unique<vst3host::Vst3Bundle> (bundle.path() + "/" + vst3host::libraryInBundle (bundle.fileName()), library);
    });
}
} // namespace quintarelo::render
