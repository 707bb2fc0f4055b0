// Writes the sources that embed the kit's files in the plug-in, from the kit's manifest:
//   BinaryData.h          declarations of every exported symbol
//   BinaryData.cpp        the name tables and the two lookup functions
//   BinaryData1.cpp ...   one unit per resource, holding its bytes
//   KitSlots.h            the resource each slot of the processor's sample table plays, its
//                         drum's name, and the General MIDI percussion keys that play the drum
//
// usage: generate_binary_data MANIFEST RESOURCE_DIR OUTPUT_DIR
// The manifest lists the slots in order, one a line: slot number, file name, drum name, the
// General MIDI key the drum was recorded from, and that key's kin, if any. The resource table is
// in the order of the resource names, whatever the order of the slots.
//
// JUCE's juce_add_binary_data is not used: its getNamedResourceOriginalFilename hands a
// null name to strcmp, which crashes whoever asks with one. This writes the same interface with
// lookups that are safe for any name, and marks what the library exports.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct Resource
{
    std::string fileName;     // "floor-tom.wav"
    std::string resourceName; // "floortom_wav"
    std::vector<unsigned char> bytes;
    std::uint32_t nameHash = 0;
};

// Must match the hash that getNamedResource computes at run time: the bytes are signed chars.
std::uint32_t hashName (const std::string& name)
{
    std::uint32_t hash = 0;

    for (char c : name)
        hash = 31u * hash + (std::uint32_t) (signed char) c;

    return hash;
}

// Hyphens and other characters that cannot appear in an identifier are dropped; dots become underscores.
std::string resourceNameFor (const std::string& fileName)
{
    std::string name;

    for (char byte : fileName)
    {
        const auto c = (unsigned char) byte;

        if (c == '.')
            name += '_';
        else if (std::isalnum (c) || c == '_')
            name += (char) c;
    }

    return name;
}

std::string baseName (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string hex32 (std::uint32_t value)
{
    std::ostringstream out;
    out << "0x" << std::hex << std::uppercase;
    out.width (8);
    out.fill ('0');
    out << value;
    return out.str();
}

bool readResource (const std::string& path, Resource& resource)
{
    std::ifstream in (path, std::ios::binary);

    if (! in)
        return false;

    resource.fileName = baseName (path);
    resource.resourceName = resourceNameFor (resource.fileName);
    resource.bytes.assign (std::istreambuf_iterator<char> (in), {});
    resource.nameHash = hashName (resource.resourceName);
    return true;
}

// A note plays the slot of its pitch class, so the kit has a drum for each of the twelve.
constexpr size_t numSlots = 12;

struct Slot
{
    std::string file;
    std::string drum;
    std::vector<int> generalMidiKeys; // the key the drum was recorded from, then its kin
};

// The manifest's slots, in slot order; a message in problem if it is not a list of slots 0, 1,
// 2 ... each with a file, a drum name and at least one General MIDI key, no key listed twice.
// Lines starting with '#' are comments.
std::vector<Slot> readManifest (const std::string& path, std::string& problem)
{
    std::ifstream in (path);
    std::vector<Slot> slots;
    std::map<int, size_t> slotOfKey;

    if (! in)
    {
        problem = "cannot read " + path;
        return {};
    }

    for (std::string line; std::getline (in, line);)
    {
        if (line.find_first_not_of (" \t") == std::string::npos || line.front() == '#')
            continue;

        std::istringstream fields (line);
        long number = -1;
        Slot slot;

        if (! (fields >> number >> slot.file >> slot.drum) || number != (long) slots.size())
        {
            problem = path + ": expected slot " + std::to_string (slots.size()) + ", a file and a drum name in '" + line + "'";
            return {};
        }

        // Written into C++ as a string literal, and into the renderer's tables of onsets.
        const auto isNameCharacter = [] (char c) { return std::islower ((unsigned char) c) || std::isdigit ((unsigned char) c) || c == '-'; };

        if (! std::all_of (slot.drum.begin(), slot.drum.end(), isNameCharacter))
        {
            problem = path + ": '" + slot.drum + "' is no drum name (lower-case letters, digits and hyphens) in '" + line + "'";
            return {};
        }

        for (std::string key; fields >> key;)
        {
            // Whole decimal numbers of MIDI's key range only: stoi would take "36x" as 36.
            const bool isKey = key.size() <= 3 && std::all_of (key.begin(), key.end(), [] (char c) { return std::isdigit ((unsigned char) c); });

            if (! isKey || std::stoi (key) > 127)
            {
                problem = path + ": '" + key + "' is no MIDI key (0 to 127) in '" + line + "'";
                return {};
            }

            if (const auto [other, isNew] = slotOfKey.emplace (std::stoi (key), slots.size()); ! isNew)
            {
                problem = path + ": key " + key + " is listed for slot " + std::to_string (other->second) + " already, in '" + line + "'";
                return {};
            }

            slot.generalMidiKeys.push_back (std::stoi (key));
        }

        if (slot.generalMidiKeys.empty())
        {
            problem = path + ": no General MIDI key for slot " + std::to_string (slots.size()) + " in '" + line + "'";
            return {};
        }

        slots.push_back (std::move (slot));
    }

    if (slots.size() != numSlots)
        problem = path + ": " + std::to_string (slots.size()) + " slots, not one for each of the " + std::to_string (numSlots) + " pitch classes";

    return slots;
}

// Names are emitted into C++ source as identifiers and string literals, so they must be plain.
std::string checkResources (const std::vector<Resource>& resources)
{
    std::set<std::string> names;
    std::set<std::uint32_t> hashes;

    for (const auto& r : resources)
    {
        if (r.resourceName.empty() || std::isdigit ((unsigned char) r.resourceName.front()))
            return "'" + r.fileName + "' does not make a valid resource name";

        for (char byte : r.fileName)
            if (const auto c = (unsigned char) byte; c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
                return "'" + r.fileName + "' has characters that cannot be embedded";

        if (! names.insert (r.resourceName).second)
            return "two files make the resource name '" + r.resourceName + "'";

        if (! hashes.insert (r.nameHash).second)
            return "the name hash of '" + r.resourceName + "' is not unique";

        if (r.bytes.size() > 0x7fffffff)
            return "'" + r.fileName + "' is too large";
    }

    return {};
}

const char* const banner = "// Generated by tools/binarydata/generate_binary_data.cpp from resources/kit-manifest.txt. Do not edit.\n\n";

// clang-format off
std::string header (const std::vector<Resource>& resources)
{
    std::ostringstream out;
    out << banner
        << "#pragma once\n\n"
           "// Exported from the plug-in library, in spite of its hidden default visibility.\n"
           "#define QUINTARELO_BINARYDATA_EXPORT __attribute__ ((visibility (\"default\")))\n\n"
           "namespace BinaryData\n{\n";

    for (const auto& r : resources)
        out << "    extern QUINTARELO_BINARYDATA_EXPORT const char* " << r.resourceName << ";\n"
            << "    const int " << r.resourceName << "Size = " << r.bytes.size() << ";\n\n";

    out << "    const int namedResourceListSize = " << resources.size() << ";\n\n"
           "    // The resource names, and the file each one was made from, in the same order.\n"
           "    extern QUINTARELO_BINARYDATA_EXPORT const char* namedResourceList[];\n"
           "    extern QUINTARELO_BINARYDATA_EXPORT const char* originalFilenames[];\n\n"
           "    // The bytes of the named resource, with their count in dataSizeInBytes;\n"
           "    // nullptr and 0 for a null, empty or unknown name.\n"
           "    QUINTARELO_BINARYDATA_EXPORT const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes);\n\n"
           "    // The original file name of the named resource, or nullptr.\n"
           "    QUINTARELO_BINARYDATA_EXPORT const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8);\n"
           "}\n";
    return out.str();
}
// clang-format on

// clang-format off
std::string lookupUnit (const std::vector<Resource>& resources)
{
    std::ostringstream out;
    out << banner
        << "#include \"BinaryData.h\"\n\n"
           "#include <cstring>\n\n"
           "namespace BinaryData\n{\n"
           "const char* namedResourceList[] =\n{\n";

    for (const auto& r : resources)
        out << "    \"" << r.resourceName << "\",\n";

    out << "};\n\nconst char* originalFilenames[] =\n{\n";

    for (const auto& r : resources)
        out << "    \"" << r.fileName << "\",\n";

    out << "};\n\n"
           "const char* getNamedResource (const char* resourceNameUTF8, int& dataSizeInBytes)\n{\n"
           "    dataSizeInBytes = 0;\n\n"
           "    if (resourceNameUTF8 == nullptr)\n"
           "        return nullptr;\n\n"
           "    unsigned int hash = 0;\n\n"
           "    for (auto* c = resourceNameUTF8; *c != 0; ++c)\n"
           "        hash = 31 * hash + (unsigned int) (signed char) *c;\n\n"
           "    // A different name may share a resource's hash, so the name is compared too.\n"
           "    switch (hash)\n    {\n";

    for (const auto& r : resources)
        out << "        case " << hex32 (r.nameHash) << ":\n"
            << "            if (std::strcmp (resourceNameUTF8, \"" << r.resourceName << "\") != 0)\n"
            << "                return nullptr;\n\n"
            << "            dataSizeInBytes = " << r.resourceName << "Size;\n"
            << "            return " << r.resourceName << ";\n\n";

    out << "        default:\n"
           "            return nullptr;\n"
           "    }\n"
           "}\n\n"
           "const char* getNamedResourceOriginalFilename (const char* resourceNameUTF8)\n{\n"
           "    if (resourceNameUTF8 == nullptr)\n"
           "        return nullptr;\n\n"
           "    for (int i = 0; i < namedResourceListSize; ++i)\n"
           "        if (std::strcmp (namedResourceList[i], resourceNameUTF8) == 0)\n"
           "            return originalFilenames[i];\n\n"
           "    return nullptr;\n"
           "}\n"
           "}\n";
    return out.str();
}
// clang-format on

std::string resourceUnit (const Resource& r)
{
    std::ostringstream out;
    out << banner
        << "#include \"BinaryData.h\"\n\n"
           "namespace BinaryData\n{\n"
           "static const unsigned char bytes[] =\n{";

    for (size_t i = 0; i < r.bytes.size(); ++i)
        out << (i % 20 == 0 ? "\n    " : "") << (int) r.bytes[i] << ",";

    out << "\n    0 // keeps the array valid for an empty file; not counted in the size\n};\n\n"
        << "const char* " << r.resourceName << " = (const char*) bytes;\n"
        << "}\n";
    return out.str();
}

// clang-format off
std::string slotTable (const std::vector<Slot>& slots)
{
    std::ostringstream out;
    out << banner
        << "#pragma once\n\n"
           "namespace KitSlots\n{\n"
           "    constexpr int numSlots = " << slots.size() << ";\n\n"
           "    // The resource each slot plays, in slot order.\n"
           "    constexpr const char* resourceNames[numSlots] =\n    {\n";

    for (const auto& slot : slots)
        out << "        \"" << resourceNameFor (slot.file) << "\",\n";

    out << "    };\n\n"
           "    // The drum each slot plays, as the manifest names it, in slot order.\n"
           "    constexpr const char* drumNames[numSlots] =\n    {\n";

    for (const auto& slot : slots)
        out << "        \"" << slot.drum << "\",\n";

    out << "    };\n\n"
           "    // A General MIDI percussion key and the slot whose drum it plays.\n"
           "    struct GeneralMidiKey\n    {\n"
           "        int key;\n"
           "        int slot;\n"
           "    };\n\n"
           "    // Every key that plays a drum of the kit, slot after slot: the key the drum was\n"
           "    // recorded from, then its kin. No key is listed twice.\n"
           "    constexpr GeneralMidiKey generalMidiKeys[] =\n    {\n";

    for (size_t slot = 0; slot < slots.size(); ++slot)
        for (const auto key : slots[slot].generalMidiKeys)
            out << "        { " << key << ", " << slot << " },\n";

    out << "    };\n"
           "}\n";
    return out.str();
}
// clang-format on

// Rewrites a file only when its text changes, so an unchanged resource is not recompiled.
bool writeIfChanged (const std::string& path, const std::string& text)
{
    {
        std::ifstream existing (path, std::ios::binary);
        if (existing && std::string (std::istreambuf_iterator<char> (existing), {}) == text)
            return true;
    }

    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
    return (bool) out.flush();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: generate_binary_data MANIFEST RESOURCE_DIR OUTPUT_DIR\n";
        return 2;
    }

    const std::string resourceDir = argv[2], outputDir = argv[3];
    std::string problem;
    const auto slots = readManifest (argv[1], problem);
    std::vector<Resource> resources (slots.size());

    for (size_t i = 0; problem.empty() && i < slots.size(); ++i)
        if (! readResource (resourceDir + "/" + slots[i].file, resources[i]))
            problem = "cannot read " + resourceDir + "/" + slots[i].file;

    if (problem.empty())
        problem = checkResources (resources);

    if (! problem.empty())
    {
        std::cerr << "generate_binary_data: " << problem << "\n";
        return 1;
    }

    std::sort (resources.begin(), resources.end(),
               [] (const Resource& a, const Resource& b) { return a.resourceName < b.resourceName; });

    bool ok = writeIfChanged (outputDir + "/BinaryData.h", header (resources))
              && writeIfChanged (outputDir + "/BinaryData.cpp", lookupUnit (resources))
              && writeIfChanged (outputDir + "/KitSlots.h", slotTable (slots));

    for (size_t i = 0; ok && i < resources.size(); ++i)
        ok = writeIfChanged (outputDir + "/BinaryData" + std::to_string (i + 1) + ".cpp", resourceUnit (resources[i]));

    if (! ok)
    {
        std::cerr << "generate_binary_data: cannot write into " << outputDir << "\n";
        return 1;
    }

    return 0;
}
