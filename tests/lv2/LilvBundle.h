#pragma once

#include <lilv/lilv.h>

#include <memory>
#include <string>

namespace quintarelo::test
{
struct LilvNodeDeleter
{
    void operator() (LilvNode* node) const noexcept { lilv_node_free (node); }
};

struct LilvNodesDeleter
{
    void operator() (LilvNodes* nodes) const noexcept { lilv_nodes_free (nodes); }
};

// Nodes that lilv hands over to the caller, freed with their owner.
using LilvNodePtr = std::unique_ptr<LilvNode, LilvNodeDeleter>;
using LilvNodesPtr = std::unique_ptr<LilvNodes, LilvNodesDeleter>;

// What a host knows of the LV2 world, limited to the built bundle: its folder is loaded directly,
// not looked for on LV2_PATH, where an installed copy could stand in for it. LV2's core bundle,
// core.lv2, is loaded beside it, since the plug-in classes a host shows are defined there.
class LilvBundle
{
public:
    LilvBundle();
    ~LilvBundle();

    LilvWorld* getWorld() const noexcept { return world; }

    // Every plug-in the world holds, which is every plug-in of the bundle.
    const LilvPlugins* getPlugins() const { return lilv_world_get_all_plugins (world); }

    // The bundle's plug-in under the build's URI; null when it has none.
    const LilvPlugin* getInstrument() const;

    LilvNodePtr newUri (const char* uri) const { return LilvNodePtr (lilv_new_uri (world, uri)); }

    LilvBundle (const LilvBundle&) = delete;
    LilvBundle& operator= (const LilvBundle&) = delete;

private:
    LilvWorld* world;

    void loadFolder (const std::string& folder);
};
} // namespace quintarelo::test
