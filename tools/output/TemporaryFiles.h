#pragma once

#include <string>

namespace quintarelo::render
{
// The hidden files an output is written under where its file system cannot make a file without a
// name: ".NAME.quintarelo-render.HOST.XXXXXX.EXT" beside the target, which says whose it is and
// on which machine it was written. Its writer holds a lock on it for as long as it writes, so
// that a later run can tell an abandoned one from one being written.

// A hidden name for a target of that name, drawn afresh at each call, no longer than a file system
// allows. Names are bytes, whatever their encoding.
std::string temporaryNameFor (const std::string& targetName);

// Locks the open file as being written. False when another process holds a lock on it: a run
// that is removing it as abandoned. Where the file system keeps no locks, the file cannot be
// marked, and no run can prove it abandoned either: true.
bool markAsBeingWritten (int descriptor);

// Whether the name in the folder is the open file's.
bool isNamed (int folderDescriptor, const char* name, int descriptor);

// Removes, the first time a run writes a hidden file into the folder, the hidden files there that
// this machine wrote and whose writer is gone: those it can lock. Another machine's files are left for a run
// there, since some file systems (sshfs, FUSE without lock forwarding) keep each machine's locks
// to that machine.
void removeAbandonedFilesOnce (int folderDescriptor);
} // namespace quintarelo::render
