#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quintarelo::render
{
// A path the command line names, kept as its bytes, which are what every system call is given
// whatever their encoding, or "-", which names standard input where a file is read and standard
// output where one is written. A juce::File cannot stand for one: it holds a juce::String, which
// cannot carry bytes that are not UTF-8, and it takes ".." away as text, where the kernel goes
// up from wherever a symbolic link before it led.
class FileArgument
{
public:
    FileArgument() = default; // nothing named

    static FileArgument standardInput();
    static FileArgument standardOutput();

    // A file or folder to read: the whole path resolved as open(2) resolves it. Where the kernel
    // cannot resolve it, or it is a link that /proc makes (/dev/stdin), it is kept as given, to be
    // opened as given.
    static FileArgument toRead (const std::string& given);

    // A file to make or replace: its folder resolved, its own name kept, so that a symbolic link
    // there is replaced, not written through. A path that ends in "/", "." or ".." names a folder
    // and is resolved whole. Where the folder cannot be resolved, it is kept as given.
    static FileArgument toWrite (const std::string& given);

    // The file of that name in a folder taken as it is: one already resolved, or one where the
    // program itself looks.
    static FileArgument inFolder (const std::string& resolvedFolder, const std::string& nameInFolder);

    bool isStandardStream() const noexcept { return standardStream != nullptr; }
    bool isGiven() const noexcept { return isStandardStream() || named; }

    // The bytes the system calls are given: resolved, or as given where that failed.
    const std::string& path() const noexcept { return resolved ? resolvedPath : givenPath; }
    const std::string& given() const noexcept { return givenPath; }
    bool isResolved() const noexcept { return resolved; }

    // The path's folder and its last name, as bytes.
    std::string folder() const;
    std::string fileName() const;

    // The last name as the command line gave it, which a batch names its outputs after: the
    // resolved one only where the given path ends in a folder's "/", "." or "..".
    std::string fileNameAsGiven() const;

    // How messages and summaries name it: the path, its bytes that are not UTF-8 escaped.
    juce::String name() const;

    // True when the path leads to something, through its links.
    bool exists() const;

private:
    std::string givenPath, resolvedPath;
    bool named = false, resolved = false;
    const char* standardStream = nullptr; // "standard input" or "standard output" for "-"
};

// A path's bytes up to its last "/" ("." when it has none, "/" for a name in the root), and after.
std::string folderOf (const std::string& path);
std::string fileNameOf (const std::string& path);
} // namespace quintarelo::render
