#include "InputList.h"

#include "WholeInput.h"

namespace quintarelo::render
{
juce::Array<juce::File> readInputList (const FileArgument& list)
{
    const auto bytes = readWholeInput (list, "a list of files");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::Array<juce::File> files;
    const auto* text = static_cast<const char*> (bytes.getData());

    for (size_t start = 0, end; start < bytes.getSize(); start = end + 1)
    {
        end = start;

        while (end < bytes.getSize() && text[end] != '\n')
            ++end;

        auto length = end - start;

        if (length > 0 && text[start + length - 1] == '\r')
            --length;

        if (length > 0)
            files.add (cwd.getChildFile (juce::String::fromUTF8 (text + start, (int) length)));
    }

    return files;
}
} // namespace quintarelo::render
