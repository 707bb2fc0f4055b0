/*
 * Numbers URIs by their position in a list that only grows, which C callers reach through the
 * feature's handle.
 */
#include "UridMap.h"

#include <algorithm>

namespace quintarelo::test
{
UridMap::UridMap()
{
    feature.handle = this;
    feature.map = [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*> (handle)->map (uri); };
}

LV2_URID UridMap::map (const char* uri)
{
    const auto found = std::find (uris.begin(), uris.end(), uri);

    if (found == uris.end())
    {
        uris.emplace_back (uri);
        // The new size is the position plus one, so the first URI gets 1.
        return (LV2_URID) uris.size();
    }

    return (LV2_URID) (found - uris.begin() + 1);
}
} // namespace quintarelo::test
