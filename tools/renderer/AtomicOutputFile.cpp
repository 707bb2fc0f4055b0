#include "AtomicOutputFile.h"

#include "EscapedName.h"
#include "OutputDestination.h"
#include "RenderOptions.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/falloc.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// The hidden files a signal handler has to remove: plain buffers, because the handler may only
// use async-signal-safe calls. Room for a WAV file and a picture for every job of a batch.
constexpr int maxPendingFiles = 2 * maxRenderJobs;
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

// A hidden name beside the target, as the framework names its temporary files, drawn afresh
// for each try at one that nothing has yet.
std::string hiddenNameFor (const FileArgument& target)
{
    const std::filesystem::path name (target.fileName());
    return "." + name.stem().string() + "_temp" + juce::String::toHexString ((int) std::random_device()()).toStdString() + name.extension().string();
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

AtomicOutputFile::AtomicOutputFile (const FileArgument& targetFile, bool replace, juce::int64 expectedBytes)
    : target (targetFile), replaceExisting (replace)
{
    const auto cannotWrite = [this] { fail ("cannot write in " + escapedName (target.folder())); };

    // Read-only is enough to make the folder's new entry durable, and to make files in it.
    folder.number = ::open (target.folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (folder.number < 0)
        cannotWrite();

    file.number = ::openat (folder.number, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);

    if (file.number >= 0 && ! canBeNamed (file.number))
    {
        ::close (file.number);
        file.number = -1;
    }

    if (file.number < 0)
        openUnderAHiddenName();

    if (file.number < 0)
        cannotWrite();

    // Without the size changing, so that the file still grows from the start, and never past
    // what is written, so that no block is left reserved beyond the end. A file system that
    // cannot, or a disk without the room, leaves the writes to claim their blocks as usual.
    if (expectedBytes > 0)
        ::fallocate (file.number, FALLOC_FL_KEEP_SIZE, 0, (off_t) expectedBytes);

    stream = std::make_unique<DescriptorOutputStream> (file.number, DescriptorOutputStream::Writes::atPosition);
}

AtomicOutputFile::~AtomicOutputFile()
{
    if (! hiddenName.empty())
        ::unlinkat (folder.number, hiddenName.c_str(), 0);

    forgetPending (signalSlot);
}

void AtomicOutputFile::fail (const juce::String& what) const
{
    throw RenderFailure (target.name() + ": " + what + ": " + juce::String (std::strerror (errno)));
}

void AtomicOutputFile::openUnderAHiddenName()
{
    takeHiddenName ([this] (const char* name) {
        file.number = ::openat (folder.number, name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
        return file.number >= 0;
    });
}

bool AtomicOutputFile::takeHiddenName (const std::function<bool (const char* name)>& makeUnder)
{
    for (int i = 0; i < triesAtAFreeName; ++i)
    {
        const auto name = hiddenNameFor (target);

        if (makeUnder (name.c_str()))
        {
            hiddenName = name;
            signalSlot = rememberPending (target.folder() + "/" + name);
            return true;
        }

        if (errno != EEXIST)
            return false;
    }

    return false;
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
    if (hiddenName.empty())
        linkIntoPlace();
    else
        renameIntoPlace();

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
    if (! takeHiddenName ([&] (const char* name) { return ::linkat (AT_FDCWD, source.c_str(), folder.number, name, AT_SYMLINK_FOLLOW) == 0; }))
        fail ("could not be put in place");

    renameIntoPlace();
}

void AtomicOutputFile::renameIntoPlace()
{
    if (::renameat (folder.number, hiddenName.c_str(), folder.number, target.fileName().c_str()) != 0)
        fail ("could not be put in place");

    hiddenName.clear();
    forgetPending (signalSlot);
    signalSlot = -1;
}
} // namespace quintarelo::render
