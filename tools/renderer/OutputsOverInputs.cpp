#include "OutputsOverInputs.h"

#include "OutputDestination.h"
#include "RenderFailure.h"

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

std::optional<Entry> entryOf (const std::string& path)
{
    struct stat folder = {};

    if (::stat (folderOf (path).c_str(), &folder) != 0)
        return {};

    return Entry { folder.st_dev, folder.st_ino, fileNameOf (path) };
}

// What an output writes into: the entry it makes or replaces, or, for a stream, the stream
// itself, known by its device and inode with an empty name.
std::optional<Entry> writtenEntryOf (const FileArgument& output)
{
    if (const auto stream = streamWrittenInto (output))
        return Entry { stream->first, stream->second, {} };

    if (output.isStandardStream())
        return {};

    return entryOf (output.path());
}
} // namespace

void refuseOutputsOverInputs (const std::vector<RenderTarget>& targets, const FileArgument& inputList)
{
    std::map<Entry, juce::String> inputs;

    auto allInputs = std::vector<FileArgument> { inputList };

    for (const auto& target : targets)
        allInputs.push_back (target.input);

    for (const auto& input : allInputs)
        if (! input.isStandardStream() && input.isGiven())
            // The entry the input is named by, and the one its links lead to.
            for (const auto& entry : { entryOf (input.given()), entryOf (input.path()) })
                if (entry)
                    inputs.emplace (*entry, input.name());

    for (const auto& target : targets)
    {
        for (const auto& output : target.outputs())
        {
            if (output.isStandardStream() || ! output.isGiven())
                continue;

            if (const auto entry = entryOf (output.path()))
                if (const auto input = inputs.find (*entry); input != inputs.end())
                    throw RenderFailure (output.name() + ": would replace the input " + input->second, usageExitStatus);
        }
    }
}

void refuseOutputsNamedTwice (const std::vector<RenderTarget>& targets)
{
    std::map<Entry, juce::String> outputs;

    for (const auto& target : targets)
        for (const auto& output : target.outputs())
            if (output.isGiven())
                if (const auto entry = writtenEntryOf (output))
                    if (const auto [first, isNew] = outputs.emplace (*entry, output.name()); ! isNew)
                        throw RenderFailure ((first->second == output.name() ? output.name() + " is named for two outputs"
                                                                             : first->second + " and " + output.name() + " are one file")
                                                 + ": give each output a name of its own",
                                             usageExitStatus);
}
} // namespace quintarelo::render
