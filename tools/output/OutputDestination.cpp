#include "OutputDestination.h"

#include "EscapedName.h"
#include "RenderFailure.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// The path's folder, wherever its links lead; none where it leads nowhere.
std::optional<std::string> resolvedFolderOf (const std::string& path)
{
    char resolved[PATH_MAX];

    if (::realpath (folderOf (path).c_str(), resolved) == nullptr)
        return {};

    return std::string (resolved);
}

bool isInProc (const std::string& path)
{
    const auto folder = resolvedFolderOf (path);
    return folder && (*folder == "/proc" || folder->rfind ("/proc/", 0) == 0);
}

// The link in /proc that the path leads through, following its links one at a time as the kernel
// does: whatever a link there leads to, a pipe, a terminal or a file another process opened, it
// stands for the descriptor, and a name made in its place would go nowhere.
std::optional<std::string> descriptorLinkReachedBy (const std::string& path)
{
    constexpr int mostLinksFollowed = 40;
    auto current = path;

    for (int i = 0; i < mostLinksFollowed; ++i)
    {
        struct stat status = {};

        if (::lstat (current.c_str(), &status) != 0 || ! S_ISLNK (status.st_mode))
            return {};

        if (isInProc (current))
            return current;

        char target[PATH_MAX];
        const auto length = ::readlink (current.c_str(), target, sizeof (target));

        if (length <= 0 || (size_t) length >= sizeof (target))
            return {};

        // A relative link leads on from the folder it lies in.
        const std::string leadsTo (target, (size_t) length);
        current = leadsTo.front() == '/' ? leadsTo : folderOf (current) + "/" + leadsTo;
    }

    return {};
}

[[noreturn]] void cannotBeAnOutput (const FileArgument& target, const juce::String& why) { throw RenderFailure (target.name() + ": " + why); }
} // namespace

juce::String alreadyExists (const FileArgument& target) { return target.name() + ": already exists (--force replaces it)"; }

bool nameIsTaken (const std::string& path)
{
    struct stat status = {};
    return ::lstat (path.c_str(), &status) == 0;
}

bool namesAStream (const std::string& path)
{
    struct stat status = {};

    if (::stat (path.c_str(), &status) == 0 && (S_ISFIFO (status.st_mode) || S_ISCHR (status.st_mode)))
        return true;

    return descriptorLinkReachedBy (path).has_value();
}

std::optional<int> ownDescriptorNamedBy (const std::string& path)
{
    const auto link = descriptorLinkReachedBy (path);

    if (! link)
        return {};

    // /proc/self and /proc/thread-self lead to this process's own folders.
    const auto folder = resolvedFolderOf (*link);
    const auto own = "/proc/" + std::to_string (::getpid());
    const auto number = fileNameOf (*link);

    if (! folder || (*folder != own + "/fd" && (folder->rfind (own + "/task/", 0) != 0 || fileNameOf (*folder) != "fd"))
        || number.empty() || number.find_first_not_of ("0123456789") != std::string::npos || number.size() > 9)
        return {};

    return std::stoi (number);
}

std::optional<StreamIdentity> streamWrittenInto (const FileArgument& output)
{
    struct stat stream = {};

    if (output.isStandardStream())
        return ::fstat (STDOUT_FILENO, &stream) == 0 ? std::optional (StreamIdentity { stream.st_dev, stream.st_ino }) : std::nullopt;

    if (output.isGiven() && namesAStream (output.path()) && ::stat (output.path().c_str(), &stream) == 0)
        return StreamIdentity { stream.st_dev, stream.st_ino };

    return {};
}

bool writesIntoStandardOutput (const FileArgument& output)
{
    if (output.isStandardStream())
        return true;

    const auto stream = streamWrittenInto (output);
    return stream.has_value() && stream == streamWrittenInto (FileArgument::standardOutput());
}

void refuseFolderAsOutput (const FileArgument& output)
{
    struct stat status = {};

    if (! output.isStandardStream() && ::stat (output.path().c_str(), &status) == 0 && S_ISDIR (status.st_mode))
        cannotBeAnOutput (output, "is a folder; to render into it, give --out-dir " + escapedName (output.given()));
}

OutputKind checkOutputDestination (const FileArgument& target, bool replaceExisting)
{
    const auto& path = target.path();

    if (namesAStream (path))
        return OutputKind::stream;

    if (struct stat status = {}; ::stat (path.c_str(), &status) == 0)
    {
        if (S_ISDIR (status.st_mode))
            cannotBeAnOutput (target, "is a folder");

        // A name made in the place of either would leave the device or the socket without one.
        if (S_ISBLK (status.st_mode))
            cannotBeAnOutput (target, "is a block device, which quintarelo-render never writes onto");

        if (S_ISSOCK (status.st_mode))
            cannotBeAnOutput (target, "is a socket, which quintarelo-render cannot write into");
    }

    if (struct stat folder = {}; ! target.isResolved() || ::stat (target.folder().c_str(), &folder) != 0 || ! S_ISDIR (folder.st_mode))
        cannotBeAnOutput (target, "the folder " + escapedName (target.folder()) + " does not exist");

    if (nameIsTaken (path) && ! replaceExisting)
        throw RenderFailure (alreadyExists (target));

    return OutputKind::file;
}
} // namespace quintarelo::render
