// The embedded drum samples are the committed files' bytes: every file of the kit's manifest,
// read from resources/ as the test runs, is found in the resource tables under its file name and
// looked up by its resource name. What the files hold, their layout, levels and ends, is
// tools/samples/check_kit.py's to check (samples.CheckKit).

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const juce::File resources (QUINTARELO_RESOURCES_DIR);

// The file of each slot line of the manifest, in slot order.
std::vector<std::string> manifestFiles()
{
    std::vector<std::string> files;
    std::istringstream manifest (resources.getChildFile ("kit-manifest.txt").loadFileAsString().toStdString());

    for (std::string line, slot, file; std::getline (manifest, line);)
        if (line.rfind ('#', 0) != 0 && std::istringstream (line) >> slot >> file)
            files.push_back (file);

    return files;
}

class EmbeddedResource : public ::testing::TestWithParam<std::string>
{};

std::string testNameOf (const ::testing::TestParamInfo<std::string>& info)
{
    auto name = info.param;

    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';

    return name;
}
} // namespace

TEST_P (EmbeddedResource, IsTheCommittedFileFoundUnderItsNames)
{
    const auto& file = GetParam();
    const auto tableEnd = BinaryData::originalFilenames + BinaryData::namedResourceListSize;
    const auto entry = std::find_if (BinaryData::originalFilenames, tableEnd, [&file] (const char* f) { return file == f; });
    ASSERT_NE (entry, tableEnd) << "no resource made of " << file;
    ASSERT_EQ (std::count_if (BinaryData::originalFilenames, tableEnd, [&file] (const char* f) { return file == f; }), 1);

    const auto* name = BinaryData::namedResourceList[entry - BinaryData::originalFilenames];
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (name), file.c_str());

    juce::MemoryBlock committed;
    ASSERT_TRUE (resources.getChildFile (file).loadFileAsData (committed)) << "cannot read " << file;

    int size = -1;
    const auto* data = BinaryData::getNamedResource (name, size);
    ASSERT_NE (data, nullptr) << name;
    ASSERT_EQ ((size_t) size, committed.getSize()) << name;
    EXPECT_EQ (std::memcmp (data, committed.getData(), committed.getSize()), 0) << name << " is not the bytes of " << file;
}

INSTANTIATE_TEST_SUITE_P (Kit, EmbeddedResource, ::testing::ValuesIn (manifestFiles()), testNameOf);

// One resource a file, in the order of their names, which the lookup by hash does not need but
// the exported tables promise.
TEST (ResourceTables, HoldOneResourceForEachFileInNameOrder)
{
    ASSERT_EQ ((size_t) BinaryData::namedResourceListSize, manifestFiles().size());

    for (int i = 1; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_LT (std::strcmp (BinaryData::namedResourceList[i - 1], BinaryData::namedResourceList[i]), 0) << i;
}
