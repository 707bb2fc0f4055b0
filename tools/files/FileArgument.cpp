/*
 * Turns the bytes of a path into a FileArgument by asking the kernel, with realpath and stat,
 * where it leads. Each factory fills in the given path and, when resolving succeeds, the resolved
 * one; path() then picks between them for the accessors. The folder and name helpers split text at
 * the last slash and touch no file.
 */
#include "FileArgument.h"

#include "EscapedName.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace quintarelo::render
{
namespace
{
std::optional<std::string> resolvedByTheKernel (const std::string& path)
{
    char resolved[PATH_MAX];

    // realpath needs the path to exist, so a missing file comes back empty, as does an empty path.
    if (path.empty() || ::realpath (path.c_str(), resolved) == nullptr)
        return {};

    return std::string (resolved);
}

bool namesAFolder (const std::string& fileName) { return fileName.empty() || fileName == "." || fileName == ".."; }

// The root already ends in its slash: "/" and "a" give "/a", not "//a".
std::string joined (const std::string& folder, const std::string& fileName) { return (folder == "/" ? folder : folder + "/") + fileName; }
} // namespace

std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');

    if (slash == std::string::npos)
        return ".";

    // "/a" gives "/", where the substring would be empty; "a/b/c" gives "a/b".
    return slash == 0 ? "/" : path.substr (0, slash);
}

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

FileArgument FileArgument::standardInput()
{
    FileArgument stream;
    stream.standardStream = "standard input";
    return stream;
}

FileArgument FileArgument::standardOutput()
{
    FileArgument stream;
    stream.standardStream = "standard output";
    return stream;
}

FileArgument FileArgument::toRead (const std::string& given)
{
    FileArgument file;
    file.givenPath = given;
    file.named = true;

    if (const auto kernelPath = resolvedByTheKernel (given))
    {
        // A link that /proc makes for an open descriptor leads to a name such as "pipe:[1234]",
        // which only the link opens.
        struct stat atGiven = {}, reached = {};
        // Device and inode together identify a file, so the resolved path is kept only if it
        // reaches the same one as the given path.
        file.resolved = ::stat (given.c_str(), &atGiven) == 0 && ::stat (kernelPath->c_str(), &reached) == 0
                        && atGiven.st_dev == reached.st_dev && atGiven.st_ino == reached.st_ino;

        if (file.resolved)
            file.resolvedPath = *kernelPath;
    }

    return file;
}

FileArgument FileArgument::toWrite (const std::string& given)
{
    if (namesAFolder (fileNameOf (given)))
        return toRead (given);

    FileArgument file;
    file.givenPath = given;
    file.named = true;

    if (const auto resolvedFolder = resolvedByTheKernel (folderOf (given)))
    {
        // The file itself need not exist: "out/a.wav" becomes "/data/out/a.wav" once "out"
        // resolves to "/data/out".
        file.resolvedPath = joined (*resolvedFolder, fileNameOf (given));
        file.resolved = true;
    }

    return file;
}

FileArgument FileArgument::inFolder (const std::string& resolvedFolder, const std::string& nameInFolder)
{
    FileArgument file;
    file.givenPath = file.resolvedPath = joined (resolvedFolder, nameInFolder);
    file.named = file.resolved = true;
    return file;
}

std::string FileArgument::folder() const { return folderOf (path()); }

std::string FileArgument::fileName() const { return fileNameOf (path()); }

std::string FileArgument::fileNameAsGiven() const
{
    const auto givenName = fileNameOf (givenPath);
    // For "songs/" the given name is empty, so "songs" comes from the resolved "/data/songs".
    return namesAFolder (givenName) ? fileName() : givenName;
}

juce::String FileArgument::name() const { return isStandardStream() ? juce::String (standardStream) : escapedName (path()); }

bool FileArgument::exists() const
{
    struct stat status = {};
    return ! isStandardStream() && ::stat (path().c_str(), &status) == 0;
}
} // namespace quintarelo::render
