#include "LilvBundle.h"

namespace quintarelo::test
{
LilvBundle::LilvBundle (const std::string& bundleFolder, const std::string& coreSpecificationFolder)
    : world (lilv_world_new())
{
    loadFolder (coreSpecificationFolder);
    loadFolder (bundleFolder);
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);
}

LilvBundle::~LilvBundle() { lilv_world_free (world); }

const LilvPlugin* LilvBundle::findPlugin (const char* uri) const
{
    const auto node = newUri (uri);
    return lilv_plugins_get_by_uri (getPlugins(), node.get());
}

void LilvBundle::loadFolder (const std::string& folder)
{
    // A bundle's URI is that of a folder, which ends in a slash.
    const auto path = folder.back() == '/' ? folder : folder + "/";
    const LilvNodePtr uri (lilv_new_file_uri (world, nullptr, path.c_str()));
    lilv_world_load_bundle (world, uri.get());
}
} // namespace quintarelo::test
