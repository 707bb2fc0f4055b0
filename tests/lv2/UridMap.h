#pragma once

#include <lv2/urid/urid.h>

#include <string>
#include <vector>

namespace quintarelo::test
{
// The host's table of URIDs, handed to the plug-in as its urid:map feature: every URI gets a
// number of its own, the same each time it is asked for, counted from 1 (0 means none).
class UridMap
{
public:
    UridMap();

    LV2_URID map (const char* uri);

    LV2_URID_Map* getFeatureData() noexcept { return &feature; }

    UridMap (const UridMap&) = delete;
    UridMap& operator= (const UridMap&) = delete;

private:
    std::vector<std::string> uris;
    LV2_URID_Map feature;
};
} // namespace quintarelo::test
