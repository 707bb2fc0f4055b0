#pragma once

#include "DescriptorOutputStream.h"
#include "OutputFile.h"

#include <functional>
#include <memory>

namespace quintarelo::render
{
// A file that has no name until it is durable and putInPlace() has given it the target's, so that
// whatever ends the process, a kill, a crash or a power cut included, the target is either the
// old file or the whole new one and nothing else is left. Where the file system cannot make a
// file without a name, it is written under a hidden temporary name beside the target and renamed
// onto it; that file is removed when this object goes without being put in place and when the
// process is interrupted by a signal it can catch.
class AtomicOutputFile final : public OutputFile
{
public:
    // Opens the file in the target's folder; throws a RenderFailure when it cannot. The space for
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

    [[noreturn]] void fail (const juce::String& what) const;
    void openUnderAHiddenName();
    void linkIntoPlace();
    void renameIntoPlace();

    // Gives makeUnder fresh hidden names beside the target until it makes the file under one,
    // which the file then has on its way into place. False, with errno saying why, when it
    // failed for another reason than the name being taken, or found no free name.
    bool takeHiddenName (const std::function<bool (const char* name)>& makeUnder);

    const FileArgument target;
    const bool replaceExisting;
    Descriptor folder, file;
    std::string hiddenName; // the name the file has on its way into place, if any
    int signalSlot = -1;
    std::unique_ptr<DescriptorOutputStream> stream;

    JUCE_DECLARE_NON_COPYABLE (AtomicOutputFile)
};
} // namespace quintarelo::render
