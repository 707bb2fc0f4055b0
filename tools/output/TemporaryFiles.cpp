#include "TemporaryFiles.h"

#include <algorithm>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
constexpr auto owner = ".quintarelo-render.";
constexpr int randomCharacters = 6;
constexpr int mostBytesInAName = NAME_MAX;

bool isLetterOrDigit (char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The machine's name, in the characters a name can hold without ambiguity: no dots, which
// separate the parts of the hidden name.
const std::string& machineTag()
{
    static const std::string tag = [] {
        char name[HOST_NAME_MAX + 1] = {};
        std::string result;

        if (::gethostname (name, sizeof (name) - 1) == 0)
            for (auto* c = name; *c != 0; ++c)
                result += isLetterOrDigit (*c) ? *c : '-';

        return result.empty() ? std::string ("unnamed") : result;
    }();

    return tag;
}

std::string randomPart()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    std::string part;

    for (int i = 0; i < randomCharacters; ++i)
        part += alphabet[source() % (sizeof (alphabet) - 1)];

    return part;
}

// What follows the target's name in the hidden names this machine's runs give to files: how a
// run knows them.
const std::string& thisMachinesMark()
{
    static const auto mark = owner + machineTag() + ".";
    return mark;
}

// Read as bytes, since a folder can hold names in any encoding: a dot, the target's name, the
// mark, the random part, and the target's extension if it has one.
bool isThisMachinesHiddenName (std::string_view name)
{
    if (name.empty() || name.front() != '.')
        return false;

    const auto& mark = thisMachinesMark();
    const auto at = name.rfind (mark);

    if (at == std::string_view::npos || at == 0)
        return false;

    const auto rest = name.substr (at + mark.size());
    return rest.size() >= (size_t) randomCharacters && std::all_of (rest.begin(), rest.begin() + randomCharacters, isLetterOrDigit)
           && (rest.size() == (size_t) randomCharacters || (rest[randomCharacters] == '.' && rest.find ('.', randomCharacters + 1) == std::string_view::npos));
}

// A shared lock, which no writer's lock lets through, taken only to learn that none is held. Where
// the file system keeps no locks it cannot be taken, and the file stays.
bool isAbandoned (int descriptor)
{
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl (descriptor, F_OFD_SETLK, &lock) == 0;
}

// Removed while its lock is held: a writer that made the file but had not yet locked it then
// fails to, or finds its name gone, and takes another.
void removeIfAbandoned (int folder, const char* name)
{
    const int descriptor = ::openat (folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
        return;

    struct stat opened = {};

    if (::fstat (descriptor, &opened) == 0 && S_ISREG (opened.st_mode) && isAbandoned (descriptor) && isNamed (folder, name, descriptor))
        ::unlinkat (folder, name, 0);

    ::close (descriptor);
}
} // namespace

std::string temporaryNameFor (const std::string& targetName)
{
    // As JUCE takes an extension: from the last dot, when the name does not start with it.
    const auto dot = targetName.rfind ('.');
    const auto extension = dot == std::string::npos || dot == 0 ? std::string() : targetName.substr (dot);
    const auto tail = thisMachinesMark() + randomPart() + extension;
    auto stem = targetName.substr (0, targetName.size() - extension.size());

    // A target whose name is near the limit gives its hidden file only as much of it as fits, cut
    // before a character that UTF-8 would carry on in the bytes dropped.
    if (1 + stem.size() + tail.size() > (size_t) mostBytesInAName)
    {
        stem.resize ((size_t) std::max (0, mostBytesInAName - 1 - (int) tail.size()));

        while (! stem.empty() && (stem.back() & 0xc0) == 0x80)
            stem.pop_back();

        if (! stem.empty() && (stem.back() & 0xc0) == 0xc0)
            stem.pop_back();
    }

    return "." + stem + tail;
}

bool isNamed (int folderDescriptor, const char* name, int descriptor)
{
    struct stat opened = {}, named = {};
    return ::fstat (descriptor, &opened) == 0 && ::fstatat (folderDescriptor, name, &named, AT_SYMLINK_NOFOLLOW) == 0
           && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool markAsBeingWritten (int descriptor)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;

    if (::fcntl (descriptor, F_OFD_SETLK, &lock) == 0)
        return true;

    return errno != EAGAIN && errno != EACCES;
}

void removeAbandonedFilesOnce (int folderDescriptor)
{
    // The folders of this run, by device and inode, so that two paths to one folder count once.
    static std::mutex cleaning;
    static std::set<std::pair<dev_t, ino_t>> cleaned;

    struct stat folder = {};

    if (::fstat (folderDescriptor, &folder) != 0)
        return;

    const std::scoped_lock lock (cleaning);

    if (! cleaned.insert ({ folder.st_dev, folder.st_ino }).second)
        return;

    // A descriptor of its own, which closedir closes.
    const int listed = ::openat (folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto* entries = listed >= 0 ? ::fdopendir (listed) : nullptr;

    if (entries == nullptr)
    {
        if (listed >= 0)
            ::close (listed);

        return;
    }

    while (const auto* entry = ::readdir (entries))
        if (isThisMachinesHiddenName (entry->d_name))
            removeIfAbandoned (folderDescriptor, entry->d_name);

    ::closedir (entries);
}
} // namespace quintarelo::render
