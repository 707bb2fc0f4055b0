/*
 * Loads two bundle folders, whose paths are set at build time, into one lilv world and looks up
 * the plug-in there by its URI.
 */
#include "LilvBundle.h"

namespace quintarelo::test
{
LilvBundle::LilvBundle() : world (lilv_world_new())
{
    loadFolder (QUINTARELO_LV2_CORE_BUNDLE);
    loadFolder (QUINTARELO_LV2_BUNDLE_PATH);
    // Both calls read from the bundles already in the world, so the folders must be loaded first.
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);
}

LilvBundle::~LilvBundle() { lilv_world_free (world); }

const LilvPlugin* LilvBundle::getInstrument() const
{
    const auto node = newUri (QUINTARELO_LV2_URI);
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
