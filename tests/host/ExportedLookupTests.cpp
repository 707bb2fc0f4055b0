// The resource lookups as the bundle's library exports them, called through the dynamic loader
// the way any program that opens the library would call them.

#include "NotResourceNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <string>

using namespace quintarelo::test;

namespace
{
constexpr int numResources = 12;

// The lookup's hash of a name: h * 31 + c over its bytes taken as signed, wrapping at 2^32.
std::uint32_t hashOf (const std::string& name)
{
    std::uint32_t hash = 0;

    for (char c : name)
        hash = hash * 31u + (std::uint32_t) (std::int32_t) (signed char) c;

    return hash;
}

class ExportedLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = ::dlopen (QUINTARELO_VST3_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << ::dlerror();

        getNamedResource = reinterpret_cast<decltype (getNamedResource)> (symbol ("getNamedResource", "EPKcRi"));
        getOriginalFilename = reinterpret_cast<decltype (getOriginalFilename)> (symbol ("getNamedResourceOriginalFilename", "EPKc"));
        namedResourceList = static_cast<const char* const*> (symbol ("namedResourceList"));
        originalFilenames = static_cast<const char* const*> (symbol ("originalFilenames"));
        ASSERT_TRUE (getNamedResource && getOriginalFilename && namedResourceList && originalFilenames);
    }

    void TearDown() override
    {
        if (handle != nullptr)
            ::dlclose (handle);
    }

    // A member of the BinaryData namespace by its mangled name; the suffix encodes a function's
    // parameters ("E" alone for a variable).
    void* symbol (const std::string& identifier, const char* suffix = "E") const
    {
        const auto mangled = "_ZN10BinaryData" + std::to_string (identifier.size()) + identifier + suffix;
        return ::dlsym (handle, mangled.c_str());
    }

    void* handle = nullptr;
    const char* (*getNamedResource) (const char*, int&) = nullptr;
    const char* (*getOriginalFilename) (const char*) = nullptr;
    const char* const* namedResourceList = nullptr;
    const char* const* originalFilenames = nullptr;
};
} // namespace

TEST_F (ExportedLookup, FindsEveryListedResourceAsItsExportedBytes)
{
    for (int i = 0; i < numResources; ++i)
    {
        const std::string name = namedResourceList[i];
        SCOPED_TRACE (name);

        int size = -1;
        const auto* data = getNamedResource (name.c_str(), size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data, *static_cast<const char* const*> (symbol (name)));
        ASSERT_EQ (std::memcmp (data, "RIFF", 4), 0);

        std::uint32_t riffSize = 0;
        std::memcpy (&riffSize, data + 4, 4);
        EXPECT_EQ (size, (int) riffSize + 8);
        EXPECT_EQ (getOriginalFilename (name.c_str()), originalFilenames[i]);
    }
}

TEST_F (ExportedLookup, NamesThatAreNotResourcesFindNothing)
{
    const std::vector<std::string> resourceNames (namedResourceList, namedResourceList + numResources);

    for (const auto& notResource : notResourceNames (resourceNames))
    {
        SCOPED_TRACE (notResource.kind);

        // Only a name with a resource's hash gets past the switch to the comparison of the names.
        if (notResource.sharesHashWith)
        {
            ASSERT_EQ (hashOf (*notResource.name), hashOf (*notResource.sharesHashWith));
        }

        int size = 12345;
        EXPECT_EQ (getNamedResource (notResource.get(), size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (getOriginalFilename (notResource.get()), nullptr);
    }
}
