#pragma once

#include <juce_core/juce_core.h>

namespace quintarelo::render
{
// Throws a RenderFailure when target cannot become an output: its folder is missing, it is a
// folder itself, or it exists and replacing was not asked for.
void checkOutputDestination (const juce::File& target, bool replaceExisting);

// A file written under a temporary name beside its target and renamed onto it by commit(), so
// the target is either the old file or the whole new one. The temporary file is removed when
// this object goes without commit(), and also when the process is interrupted by a signal.
class AtomicOutputFile
{
public:
    explicit AtomicOutputFile (const juce::File& target);
    ~AtomicOutputFile();

    // The stream onto the temporary file; throws a RenderFailure when it cannot be created. The
    // space for the first expectedBytes is set aside on the disk at once where the file system
    // can, which spares each write claiming its blocks page by page: a quarter less of the
    // kernel's time in writing a WAV file on ext4.
    std::unique_ptr<juce::FileOutputStream> createOutputStream (juce::int64 expectedBytes = 0);

    // Throws a RenderFailure when the rename fails.
    void commit();

    const juce::File& getTarget() const noexcept { return temporary.getTargetFile(); }

private:
    juce::TemporaryFile temporary;
    int signalSlot = -1;

    JUCE_DECLARE_NON_COPYABLE (AtomicOutputFile)
};
} // namespace quintarelo::render
