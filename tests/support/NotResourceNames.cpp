/*
 * Makes names that a resource lookup must reject: a few fixed ones, then a family of near misses
 * for each real name. Some of these keep the real name's hash, so a lookup that compared hashes
 * alone would wrongly find them.
 */
#include "NotResourceNames.h"

#include <cctype>

namespace quintarelo::test
{
namespace
{
// The lookup's hash is h * 31 + c over signed bytes, so raising one byte by 1 and lowering the
// next by 31 leaves it unchanged.
std::string withSameHash (std::string name, size_t at)
{
    // "ab" becomes "bC": 97 * 31 + 98 and 98 * 31 + 67 are both 3105. at + 1 must lie inside the
    // name.
    name[at] = (char) (name[at] + 1);
    name[at + 1] = (char) (name[at + 1] - 31);
    return name;
}

// "\x01\xe1" hashes to 0 (1 * 31 - 31), so any number of them in front keep a name's hash.
std::string afterZeroHashPrefix (const std::string& name, size_t prefixBytes)
{
    std::string prefix;

    // Adds whole pairs, so an odd prefixBytes gives one byte more.
    while (prefix.size() < prefixBytes)
        prefix += "\x01\xe1";

    return prefix + name;
}

std::string inCapitals (std::string name)
{
    // toupper is undefined for negative values, hence the cast.
    for (auto& c : name)
        c = (char) std::toupper ((unsigned char) c);

    return name;
}

std::string asFileName (std::string name)
{
    // The name must contain an underscore, since rfind's result is used as an index as it is.
    name[name.rfind ('_')] = '.';
    return name;
}
} // namespace

std::vector<NotResourceName> notResourceNames (const std::vector<std::string>& resourceNames)
{
    std::vector<NotResourceName> names {
        { "null", std::nullopt, std::nullopt },
        { "empty", "", std::nullopt },
        { "one megabyte", std::string (1 << 20, 'x'), std::nullopt },
        { "not UTF-8", "\xff\xfe\x80", std::nullopt },
        { "overlong UTF-8 slash", "\xc0\xaf", std::nullopt },
        { "lone continuation byte", "\x80", std::nullopt },
    };

    for (const auto& resource : resourceNames)
    {
        // Leaves sharesHashWith empty; only the names built to collide fill it.
        const auto add = [&] (const std::string& kind, const std::string& name) { names.push_back ({ kind + " " + resource, name, std::nullopt }); };

        add ("cut", resource.substr (0, resource.size() - 1));
        add ("without extension", resource.substr (0, resource.rfind ('_')));
        add ("trailing space", resource + " ");
        add ("trailing byte 0xff", resource + "\xff");
        add ("capitals", inCapitals (resource));
        add ("file name", asFileName (resource));
        add ("high bit set", std::string (1, (char) (resource[0] | 0x80)) + resource.substr (1));

        // Every adjacent pair is altered in turn, so a name of 8 characters gives 7 collisions.
        for (size_t at = 0; at + 1 < resource.size(); ++at)
            names.push_back ({ "same hash " + resource, withSameHash (resource, at), resource });

        names.push_back ({ "one megabyte, same hash " + resource, afterZeroHashPrefix (resource, 1 << 20), resource });
    }

    return names;
}
} // namespace quintarelo::test
