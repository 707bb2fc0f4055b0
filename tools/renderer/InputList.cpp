/*
 * Reads a whole list into memory and cuts it at newlines into file arguments, in the list's order,
 * duplicates included.
 */
#include "InputList.h"

#include "WholeInput.h"

#include <string_view>

namespace quintarelo::render
{
std::vector<FileArgument> readInputList (const FileArgument& list)
{
    const auto bytes = readWholeInput (list, "a list of files");
    std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    std::vector<FileArgument> files;

    while (! text.empty())
    {
        // Without a final newline find gives npos, so end becomes text.size() and the last line
        // still counts.
        const auto end = std::min (text.find ('\n'), text.size());
        auto name = text.substr (0, end);
        text.remove_prefix (std::min (end + 1, text.size()));

        if (! name.empty() && name.back() == '\r')
            name.remove_suffix (1);

        if (! name.empty())
            files.push_back (FileArgument::toRead (std::string (name)));
    }

    return files;
}
} // namespace quintarelo::render
