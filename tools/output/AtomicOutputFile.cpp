#include "AtomicOutputFile.h"

#include "EscapedName.h"
#include "OutputDestination.h"
#include "RenderFailure.h"
#include "TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// The hidden files a signal handler has to remove: plain buffers, because the handler may only
// use async-signal-safe calls.
constexpr int maxPendingFiles = mostFilesWrittenAtOnce;
constexpr size_t maxPathBytes = 4096;
char pendingPaths[maxPendingFiles][maxPathBytes];
// Lock-free, so safe in the handler; a slot's path is written before it is marked in use.
std::atomic<int> pendingInUse[maxPendingFiles];
static_assert (std::atomic<int>::is_always_lock_free);

extern "C" void removePendingFilesAndDie (int signalNumber)
{
    for (int i = 0; i < maxPendingFiles; ++i)
        if (pendingInUse[i].load (std::memory_order_acquire) != 0)
            ::unlink (pendingPaths[i]);

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void installHandlersOnce()
{
    static const bool installed = [] {
        for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGPIPE })
            std::signal (signalNumber, removePendingFilesAndDie);

        return true;
    }();

    juce::ignoreUnused (installed);
}

// Slots are taken and given back by the batch's threads; the handler only reads them.
std::mutex slotsInUse;

int rememberPending (const std::string& path)
{
    const std::scoped_lock lock (slotsInUse);

    for (int i = 0; i < maxPendingFiles; ++i)
    {
        if (pendingInUse[i].load (std::memory_order_relaxed) == 0 && path.size() < maxPathBytes)
        {
            std::memcpy (pendingPaths[i], path.c_str(), path.size() + 1);
            pendingInUse[i].store (1, std::memory_order_release);
            installHandlersOnce();
            return i;
        }
    }

    return -1;
}

void forgetPending (int slot)
{
    const std::scoped_lock lock (slotsInUse);

    if (slot >= 0)
        pendingInUse[slot].store (0, std::memory_order_release);
}

constexpr int triesAtAFreeName = 100;

// Where a file without a name can be named from: linkat with AT_EMPTY_PATH wants a privilege
// that users do not have on every kernel, and this path does not.
std::string pathOfDescriptor (int descriptor) { return "/proc/self/fd/" + std::to_string (descriptor); }

// False where /proc is not mounted, as in some containers: the file could never be given a name.
bool canBeNamed (int descriptor)
{
    struct stat named = {}, opened = {};
    return ::stat (pathOfDescriptor (descriptor).c_str(), &named) == 0 && ::fstat (descriptor, &opened) == 0
           && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// A file system that cannot flush has nothing to wait for.
bool madeDurable (int descriptor) { return ::fsync (descriptor) == 0 || errno == EINVAL; }
} // namespace

AtomicOutputFile::Descriptor::~Descriptor()
{
    if (number >= 0)
        ::close (number);
}

void AtomicOutputFile::HiddenName::moveTo (const std::string& folderPath, const std::string& newName)
{
    // The new name's slot first, so that no moment leaves the file without one.
    const auto previousSlot = signalSlot;
    name = newName;
    signalSlot = name.empty() ? -1 : rememberPending (folderPath + "/" + name);
    forgetPending (previousSlot);
}

void AtomicOutputFile::HiddenName::remove()
{
    if (! name.empty())
        ::unlinkat (folder, name.c_str(), 0);

    moveTo ({}, {});
}

AtomicOutputFile::AtomicOutputFile (const FileArgument& targetFile, bool replace, juce::int64 expectedBytes)
    : target (targetFile), replaceExisting (replace)
{
    const auto cannotWrite = [this] { fail ("cannot write in " + escapedName (target.folder())); };

    // Read-only is enough to make the folder's new entry durable, and to make files in it.
    folder.number = ::open (target.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder.number < 0)
        cannotWrite();

    hidden.folder = folder.number;

    file.number = ::openat (folder.number, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);

    if (file.number >= 0 && ! canBeNamed (file.number))
    {
        ::close (file.number);
        file.number = -1;
    }

    // Locked from the start: it may get a hidden name on its way into place.
    if (file.number >= 0)
        markAsBeingWritten (file.number);
    else
        openUnderAHiddenName();

    if (file.number < 0)
        cannotWrite();

    if (! hidden.name.empty())
    {
        placing = Placing::renamingOver;

        if (! replaceExisting)
            chooseHowToPlaceWithoutReplacing();
    }

    // Without the size changing, so that the file still grows from the start, and never past
    // what is written, so that no block is left reserved beyond the end. A file system that
    // cannot, or a disk without the room, leaves the writes to claim their blocks as usual.
    if (expectedBytes > 0)
        ::fallocate (file.number, FALLOC_FL_KEEP_SIZE, 0, (off_t) expectedBytes);

    stream = std::make_unique<DescriptorOutputStream> (file.number, DescriptorOutputStream::Writes::atPosition);
}

AtomicOutputFile::~AtomicOutputFile() = default;

void AtomicOutputFile::fail (const juce::String& what) const
{
    throw RenderFailure (target.name() + ": " + what + ": " + juce::String (std::strerror (errno)));
}

void AtomicOutputFile::openUnderAHiddenName()
{
    const auto makeLocked = [this] (const char* name) {
        file.number = ::openat (folder.number, name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);

        if (file.number < 0)
            return false;

        // A run that removes abandoned files may have come between the making and the lock: it
        // holds a lock of its own on the file then, or has removed it. Another name will do.
        if (markAsBeingWritten (file.number) && isNamed (folder.number, name, file.number))
            return true;

        ::close (file.number);
        file.number = -1;
        errno = EEXIST;
        return false;
    };

    // A run that writes hidden files into a folder clears it of those that are abandoned; the
    // others need not read a folder that may hold many files.
    removeAbandonedFilesOnce (folder.number);
    hidden.moveTo (target.folder(), underAFreshName (makeLocked));
}

// Some file systems can rename without replacing, some can only link (FUSE's often cannot rename
// so, sshfs and bindfs among them), and some can do neither (FAT): the file is moved to a second
// hidden name as it will be put in place, to learn which before anything is rendered.
void AtomicOutputFile::chooseHowToPlaceWithoutReplacing()
{
    const auto isUnsupported = [] (int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; };
    const auto first = hidden.name;

    if (const auto moved = underAFreshName ([&] (const char* name) {
            return ::renameat2 (folder.number, first.c_str(), folder.number, name, RENAME_NOREPLACE) == 0;
        });
        ! moved.empty())
    {
        hidden.moveTo (target.folder(), moved);
        placing = Placing::renamingWithoutReplacing;
        return;
    }

    if (! isUnsupported (errno))
        fail ("cannot write in " + escapedName (target.folder()));

    if (const auto linked = underAFreshName ([&] (const char* name) { return ::linkat (folder.number, first.c_str(), folder.number, name, 0) == 0; });
        ! linked.empty())
    {
        ::unlinkat (folder.number, linked.c_str(), 0);
        placing = Placing::linkingThenUnlinking;
        return;
    }

    if (! isUnsupported (errno) && errno != EPERM)
        fail ("cannot write in " + escapedName (target.folder()));

    throw RenderFailure (target.name() + ": this file system can neither rename a file without replacing one nor link it, "
                                         "so a file that appeared there during the render would be replaced; --force allows that");
}

std::string AtomicOutputFile::underAFreshName (const std::function<bool (const char* name)>& makeUnder) const
{
    for (int i = 0; i < triesAtAFreeName; ++i)
    {
        const auto name = temporaryNameFor (target.fileName());

        if (makeUnder (name.c_str()))
            return name;

        if (errno != EEXIST)
            return {};
    }

    return {};
}

void AtomicOutputFile::finishWriting()
{
    if (const auto& status = stream->getStatus(); status.failed())
        throw RenderFailure (target.name() + ": writing failed: " + status.getErrorMessage());

    // On the disk before it has the target's name, so that no crash leaves the name on a file
    // without all of its data.
    if (! madeDurable (file.number))
        fail ("could not be written to the disk");
}

void AtomicOutputFile::putInPlace()
{
    switch (placing)
    {
        case Placing::linkingTheUnnamedFile: linkIntoPlace(); break;
        case Placing::renamingOver: renameIntoPlace (0); break;
        case Placing::renamingWithoutReplacing: renameIntoPlace (RENAME_NOREPLACE); break;
        case Placing::linkingThenUnlinking: linkThenUnlink(); break;
    }

    // The name is only as durable as the folder's entry for it.
    if (! madeDurable (folder.number))
        fail ("could not be written to the disk");
}

void AtomicOutputFile::linkIntoPlace()
{
    const auto source = pathOfDescriptor (file.number);
    if (::linkat (AT_FDCWD, source.c_str(), folder.number, target.fileName().c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;

    if (errno != EEXIST)
        fail ("could not be put in place");

    if (! replaceExisting)
        throw RenderFailure (alreadyExists (target));

    // A link cannot replace a name, a rename can: the file goes there through a hidden name.
    hidden.moveTo (target.folder(),
                   underAFreshName ([&] (const char* name) { return ::linkat (AT_FDCWD, source.c_str(), folder.number, name, AT_SYMLINK_FOLLOW) == 0; }));

    if (hidden.name.empty())
        fail ("could not be put in place");

    renameIntoPlace (0);
}

void AtomicOutputFile::renameIntoPlace (unsigned int flags)
{
    if (::renameat2 (folder.number, hidden.name.c_str(), folder.number, target.fileName().c_str(), flags) != 0)
    {
        if (errno == EEXIST && (flags & RENAME_NOREPLACE) != 0)
            throw RenderFailure (alreadyExists (target));

        fail ("could not be put in place");
    }

    hidden.moveTo ({}, {});
}

// Between the two the file has both names; a run that finds the hidden one abandoned removes
// just that name.
void AtomicOutputFile::linkThenUnlink()
{
    if (::linkat (folder.number, hidden.name.c_str(), folder.number, target.fileName().c_str(), 0) != 0)
    {
        if (errno == EEXIST)
            throw RenderFailure (alreadyExists (target));

        fail ("could not be put in place");
    }

    hidden.remove();
}
} // namespace quintarelo::render
