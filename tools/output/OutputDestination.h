#pragma once

#include "FileArgument.h"

#include <optional>
#include <sys/types.h>
#include <utility>

namespace quintarelo::render
{
// How an output's name stands on the file system.
enum class OutputKind
{
    file,  // a regular file: made anew, or replacing the one there when asked to
    stream // a FIFO, a character device or an open descriptor: written into in order, never replaced
};

// True when the path is, or leads through its links to, a FIFO or a character device, or is one
// of the links by which /proc names a process's open descriptors (/dev/stdout, /dev/fd/1).
bool namesAStream (const std::string& path);

// The descriptor of this process that the path names through the links /proc makes for them
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1), if it names one.
std::optional<int> ownDescriptorNamedBy (const std::string& path);

// A stream's device and inode, which name it whatever path reaches it.
using StreamIdentity = std::pair<dev_t, ino_t>;

// The stream an output writes into: standard output for "-", or the stream a name that
// namesAStream leads to. None for a file, or where the stream cannot be asked.
std::optional<StreamIdentity> streamWrittenInto (const FileArgument& output);

// True for standard output, and for a stream that is the one standard output writes into, by
// whatever name.
bool writesIntoStandardOutput (const FileArgument& output);

// Whether something has the name: a file, a folder, a stream, or a symbolic link, even one that
// leads nowhere.
bool nameIsTaken (const std::string& path);

// The line for an output that exists when replacing was not asked for.
juce::String alreadyExists (const FileArgument& target);

// Throws a RenderFailure for an output of the single-file form that is a folder, saying that
// --out-dir renders into one.
void refuseFolderAsOutput (const FileArgument& output);

// What writing to target will be. Throws a RenderFailure when it cannot be an output: its folder
// is missing, it is a folder, a block device or a socket, or a file that exists when replacing
// was not asked for.
OutputKind checkOutputDestination (const FileArgument& target, bool replaceExisting);
} // namespace quintarelo::render
