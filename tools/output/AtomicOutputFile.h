#pragma once

#include "DescriptorOutputStream.h"
#include "FileArgument.h"
#include "OutputFile.h"

#include <functional>
#include <memory>

namespace quintarelo::render
{
// The most files that can be open at once under hidden names: a WAV file and a picture for each
// job of the largest batch.
constexpr int mostFilesWrittenAtOnce = 512;

// A file that has no name until it is durable and putInPlace() has given it the target's, so that
// whatever ends the process, a kill, a crash or a power cut included, the target is either the
// old file or the whole new one. Where the file system cannot make a file without a name, it is
// written under a hidden name beside the target (TemporaryFiles.h) and then renamed without
// replacing anything, or linked and unlinked, whichever the file system can; one that can do
// neither is refused as the file is opened, unless replacing was asked for. That file is removed
// when this object goes without being put in place, when the process is interrupted by a signal
// it can catch, and otherwise by the next run that writes a hidden file into the folder.
class AtomicOutputFile final : public OutputFile
{
public:
    // Opens the file in the target's folder; throws a RenderFailure when it cannot, and when the
    // file system could put it in place only by replacing and that was not asked for. The space for
    // the first expectedBytes is set aside on the disk at once where the file system can, which
    // spares each write claiming its blocks page by page (docs/benchmarks.md has what it saves).
    AtomicOutputFile (const FileArgument& target, bool replaceExisting, juce::int64 expectedBytes = 0);
    ~AtomicOutputFile() override;

    juce::OutputStream& getStream() noexcept override { return *stream; }

    // Throws a RenderFailure when a write failed or the file cannot be flushed to the disk.
    void finishWriting() override;

    // Throws a RenderFailure when the target has appeared since the file was opened and replacing
    // was not asked for, or when the file cannot be put in place.
    void putInPlace() override;

    juce::String name() const override { return target.name(); }

private:
    struct Descriptor
    {
        ~Descriptor();
        int number = -1;
    };

    // The hidden name the file has on its way into place, if any, removed with this object, and
    // from a signal handler until then. A member of its own, so that it goes when the constructor
    // throws too.
    struct HiddenName
    {
        ~HiddenName() { remove(); }

        // The file is under this name now, or none, and no longer under the last.
        void moveTo (const std::string& folderPath, const std::string& newName);
        void remove();

        int folder = -1;
        std::string name;
        int signalSlot = -1;
    };

    // How the file gets the target's name.
    enum class Placing
    {
        linkingTheUnnamedFile,
        renamingOver,
        renamingWithoutReplacing,
        linkingThenUnlinking
    };

    [[noreturn]] void fail (const juce::String& what) const;
    void openUnderAHiddenName();
    void chooseHowToPlaceWithoutReplacing();
    void linkIntoPlace();
    void renameIntoPlace (unsigned int flags);
    void linkThenUnlink();

    // Gives makeUnder fresh hidden names beside the target until it makes something under one,
    // and returns that name. Empty, with errno saying why, when it failed for another reason
    // than the name being taken, or found no free name.
    std::string underAFreshName (const std::function<bool (const char* name)>& makeUnder) const;

    const FileArgument target;
    const bool replaceExisting;
    Descriptor folder, file;
    Placing placing = Placing::linkingTheUnnamedFile;
    HiddenName hidden; // after folder, which it needs as it goes
    std::unique_ptr<DescriptorOutputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (AtomicOutputFile)
};
} // namespace quintarelo::render
