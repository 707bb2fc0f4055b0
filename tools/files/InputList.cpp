/*
 * Reads a whole list into memory, then cuts names off its front one at a time, resolving each into
 * a FileArgument in list order.
 */
#include "InputList.h"

#include "WholeInput.h"

#include <string_view>

namespace quintarelo::render
{
std::vector<FileArgument> readInputList (const FileArgument& list, ListSeparator separator)
{
    const auto bytes = readWholeInput (list, "a list of files");
    std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    const auto byLine = separator == ListSeparator::newLine;

    if (constexpr std::string_view byteOrderMark ("\xef\xbb\xbf"); byLine && text.substr (0, byteOrderMark.size()) == byteOrderMark)
        text.remove_prefix (byteOrderMark.size());

    std::vector<FileArgument> files;

    while (! text.empty())
    {
        // A last name without a separator ends at the end of the text; the second bound keeps the
        // removal inside it.
        const auto end = std::min (text.find (byLine ? '\n' : '\0'), text.size());
        auto name = text.substr (0, end);
        text.remove_prefix (std::min (end + 1, text.size()));

        if (byLine && ! name.empty() && name.back() == '\r')
            name.remove_suffix (1);

        // Blanks around a name are kept as part of it.
        if (byLine ? name.find_first_not_of (" \t") != std::string_view::npos : ! name.empty())
            files.push_back (FileArgument::toRead (std::string (name)));
    }

    return files;
}
} // namespace quintarelo::render
