/*
 * Tells whether an output name stands for a stream to write into or a file to make or replace.
 * Streams are recognised by what stat finds at the end of the links, or by a link in /proc on the
 * way, and are compared by device and inode. checkOutputDestination asks that first, then throws a
 * RenderFailure for a name that cannot become a file.
 */
#include "OutputDestination.h"

#include "RenderFailure.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// Whether the file's folder, wherever its links lead, lies in /proc.
bool isInProc (const juce::File& file)
{
    char resolved[PATH_MAX];

    // Resolves the parent, not the file itself, since realpath would follow the link and lose the
    // folder it lies in.
    if (::realpath (file.getParentDirectory().getFullPathName().toRawUTF8(), resolved) == nullptr)
        return false;

    const auto folder = juce::String::fromUTF8 (resolved);
    // The slash keeps a folder such as /process from matching.
    return folder == "/proc" || folder.startsWith ("/proc/");
}

// Whatever a link in /proc leads to, a pipe, a terminal or a file another process opened, it
// stands for the descriptor: a name made in its place would go nowhere.
bool leadsThroughADescriptorLink (const juce::File& file)
{
    // Bounds the walk, so that links forming a circle end it with false.
    constexpr int mostLinksFollowed = 40;
    auto current = file;

    for (int i = 0; i < mostLinksFollowed; ++i)
    {
        struct stat status = {};

        if (::lstat (current.getFullPathName().toRawUTF8(), &status) != 0 || ! S_ISLNK (status.st_mode))
            return false;

        // On Linux /dev/stdout is usually a link to /proc/self/fd/1: the first pass finds a link
        // outside /proc and follows it, the second finds one inside and returns true.
        if (isInProc (current))
            return true;

        current = current.getLinkedTarget();
    }

    return false;
}
} // namespace

juce::String alreadyExists (const juce::File& target) { return target.getFullPathName() + ": already exists (--force replaces it)"; }

bool nameIsTaken (const juce::File& file)
{
    // lstat does not follow links, so a link whose target is gone still takes the name.
    struct stat status = {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0;
}

bool namesAStream (const juce::File& file)
{
    struct stat status = {};

    if (::stat (file.getFullPathName().toRawUTF8(), &status) == 0 && (S_ISFIFO (status.st_mode) || S_ISCHR (status.st_mode)))
        return true;

    return leadsThroughADescriptorLink (file);
}

std::optional<StreamIdentity> streamWrittenInto (const FileArgument& output)
{
    struct stat stream = {};

    if (output.isStandardStream())
        return ::fstat (STDOUT_FILENO, &stream) == 0 ? std::optional (StreamIdentity { stream.st_dev, stream.st_ino }) : std::nullopt;

    if (output.isGiven() && namesAStream (output.file) && ::stat (output.file.getFullPathName().toRawUTF8(), &stream) == 0)
        return StreamIdentity { stream.st_dev, stream.st_ino };

    return {};
}

bool writesIntoStandardOutput (const FileArgument& output)
{
    if (output.isStandardStream())
        return true;

    const auto stream = streamWrittenInto (output);
    // Two empty optionals compare equal, so without has_value a plain file would match a standard
    // output that fstat fails on.
    return stream.has_value() && stream == streamWrittenInto (FileArgument::standardOutput());
}

OutputKind checkOutputDestination (const juce::File& target, bool replaceExisting)
{
    const auto name = target.getFullPathName();

    // Comes before the checks below, so that an existing FIFO needs no --force.
    if (namesAStream (target))
        return OutputKind::stream;

    if (struct stat status = {}; ::stat (name.toRawUTF8(), &status) == 0)
    {
        if (S_ISDIR (status.st_mode))
            throw RenderFailure (name + ": is a folder");

        // A name made in the place of either would leave the device or the socket without one.
        if (S_ISBLK (status.st_mode))
            throw RenderFailure (name + ": is a block device, which quintarelo-render never writes onto");

        if (S_ISSOCK (status.st_mode))
            throw RenderFailure (name + ": is a socket, which quintarelo-render cannot write into");
    }

    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        throw RenderFailure (name + ": the folder " + folder.getFullPathName() + " does not exist");

    if (nameIsTaken (target) && ! replaceExisting)
        throw RenderFailure (alreadyExists (target));

    return OutputKind::file;
}
} // namespace quintarelo::render
