#include "AtomicOutputFile.h"

#include "RenderOptions.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/falloc.h>
#include <mutex>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// The temporary files a signal handler has to remove: plain buffers, because the handler may
// only use async-signal-safe calls. Room for a WAV file and a picture for every job of a batch.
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

int rememberPending (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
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
} // namespace

void checkOutputDestination (const juce::File& target, bool replaceExisting)
{
    const auto name = target.getFullPathName();
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        throw RenderFailure (name + ": the folder " + folder.getFullPathName() + " does not exist");

    if (target.isDirectory())
        throw RenderFailure (name + ": is a folder");

    if (target.exists() && ! replaceExisting)
        throw RenderFailure (name + ": already exists (--force replaces it)");
}

AtomicOutputFile::AtomicOutputFile (const juce::File& target)
    : temporary (target, juce::TemporaryFile::useHiddenFile)
{
}

AtomicOutputFile::~AtomicOutputFile()
{
    forgetPending (signalSlot);
}

std::unique_ptr<juce::FileOutputStream> AtomicOutputFile::createOutputStream (juce::int64 expectedBytes)
{
    const auto& file = temporary.getFile();
    signalSlot = rememberPending (file);

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        throw RenderFailure (getTarget().getFullPathName() + ": cannot write in " + file.getParentDirectory().getFullPathName()
                             + ": " + stream->getStatus().getErrorMessage());

    // Without the size changing, so that the stream still writes from the start, and never past
    // what is written, so that no block is left reserved beyond the end. A file system that
    // cannot, or a disk without the room, leaves the writes to claim their blocks as usual.
    if (expectedBytes > 0)
    {
        if (const int descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC); descriptor >= 0)
        {
            ::fallocate (descriptor, FALLOC_FL_KEEP_SIZE, 0, (off_t) expectedBytes);
            ::close (descriptor);
        }
    }

    return stream;
}

void AtomicOutputFile::commit()
{
    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderFailure (getTarget().getFullPathName() + ": could not be replaced by the finished file");

    forgetPending (signalSlot);
    signalSlot = -1;
}
} // namespace quintarelo::render
