#include "ModuleBundle.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace quintarelo::python
{
// The build tree lays its bundle out at QUINTARELO_BUILD_TREE_BUNDLE, relative to the folder of
// its module's file, wherever the tree is moved; the module built to be installed has none.
render::PluginSearch modulePluginSearch()
{
    Dl_info module {};
    char path[PATH_MAX];

    if (::dladdr ((const void*) &modulePluginSearch, &module) == 0 || ::realpath (module.dli_fname, path) == nullptr)
        return {};

    return render::PluginSearch::ofBuildTree (juce::File (path).getParentDirectory(), QUINTARELO_BUILD_TREE_BUNDLE);
}
} // namespace quintarelo::python
