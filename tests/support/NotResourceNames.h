#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quintarelo::test
{
// A name that the resource lookups must not find, and what makes it worth trying.
struct NotResourceName
{
    std::string kind;
    std::optional<std::string> name; // none stands for a null pointer
    std::optional<std::string> sharesHashWith;

    const char* get() const { return name ? name->c_str() : nullptr; }
};

// Null, empty, very long and non-UTF-8 names, and near misses of every one of the given resource
// names: cut, extended, in capitals, as a file name, and with the resource name's hash.
std::vector<NotResourceName> notResourceNames (const std::vector<std::string>& resourceNames);
} // namespace quintarelo::test
