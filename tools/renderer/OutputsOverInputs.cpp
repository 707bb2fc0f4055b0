/*
 * Gathers the folder entries behind every target's input, then looks each output and picture up
 * among them and throws at the first match. Gathering finishes before any lookup, so an output of
 * the first target is also caught over the input of the last. Inputs are entered both as named and
 * with links resolved, outputs only as named.
 */
#include "OutputsOverInputs.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <tuple>

namespace quintarelo::render
{
namespace
{
// A folder's device and inode, whatever path reaches it, and a name in it.
using Entry = std::tuple<dev_t, ino_t, std::string>;

std::optional<Entry> entryOf (const juce::File& file)
{
    struct stat folder = {};

    // stat follows links in the folder's path. A folder that can't be reached gives no entry, and
    // the file is then left out of the comparison.
    if (::stat (file.getParentDirectory().getFullPathName().toRawUTF8(), &folder) != 0)
        return {};

    return Entry { folder.st_dev, folder.st_ino, file.getFileName().toStdString() };
}

// The file's entry at the end of its symbolic links.
std::optional<Entry> resolvedEntryOf (const juce::File& file)
{
    char resolved[PATH_MAX];

    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};

    return entryOf (juce::File (juce::CharPointer_UTF8 (resolved)));
}
} // namespace

void refuseOutputsOverInputs (const std::vector<RenderTarget>& targets)
{
    std::map<Entry, juce::File> inputs;

    for (const auto& target : targets)
        for (const auto& entry : { entryOf (target.input), resolvedEntryOf (target.input) })
            if (entry)
                inputs.emplace (*entry, target.input);

    for (const auto& target : targets)
    {
        for (const auto& output : { target.output, target.picture })
        {
            if (output == juce::File())
                continue;

            if (const auto entry = entryOf (output))
                if (const auto input = inputs.find (*entry); input != inputs.end())
                    throw RenderFailure (output.getFullPathName() + ": would replace the input " + input->second.getFullPathName(), usageExitStatus);
        }
    }
}
} // namespace quintarelo::render
