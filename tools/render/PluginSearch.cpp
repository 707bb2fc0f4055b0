/*
 * Takes the first candidate path that is a folder, with the build tree's bundle, if there is one,
 * ahead of the user's and the system's. bundle splits the path found into folder and name for
 * FileArgument.
 */
#include "PluginSearch.h"

namespace quintarelo::render
{
juce::File PluginSearch::find() const
{
    const auto users = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (usersBundle);
    juce::Array<juce::File> candidates { users, juce::File (systemBundle) };

    if (buildBundle)
        candidates.insert (0, *buildBundle);

    for (const auto& bundle : candidates)
        if (bundle.isDirectory())
            return bundle;

    // Nothing exists, yet callers still get a path they can name in a message.
    return users;
}

FileArgument PluginSearch::bundle() const
{
    const auto found = find();
    return FileArgument::inFolder (found.getParentDirectory().getFullPathName().toStdString(), found.getFileName().toStdString());
}

PluginSearch PluginSearch::ofBuildTree (const juce::File& binaryFolder, const juce::String& relativeBundle)
{
    // For an empty path getChildFile would give the binary's own folder, which exists and would be
    // found first.
    if (relativeBundle.isEmpty())
        return {};

    return { binaryFolder.getChildFile (relativeBundle) };
}
} // namespace quintarelo::render
