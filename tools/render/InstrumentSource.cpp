/*
 * Loads a bundle and its first instance on a std::async thread and hands out instances from then
 * on. The shared future guards bundle and firstInstrument: create and instrumentIdentity wait on
 * it before touching either, and each call throws a failed opening's exception again. The mutex
 * covers what changes later, the first instance being taken and the list of retired ones.
 */
#include "InstrumentSource.h"

#include "BundleLibrary.h"

namespace quintarelo::render
{
InstrumentSource::InstrumentSource (const FileArgument& bundleFile, double rate, int frames)
    : sampleRate (rate), blockSize (frames), name (bundleFile.name())
{
    opened = std::async (std::launch::async, [this, bundleFile] {
                 bundle = openBundleLibrary (bundleFile);
                 firstInstrument = namingTheBundle (name, [this] { return bundle->createInstrument (sampleRate, blockSize); });
             }).share();
}

InstrumentSource::~InstrumentSource()
{
    // Unlike get, wait does not throw the opening's failure, which must not leave a destructor.
    opened.wait();

    // Every instance goes before the library that made it.
    firstInstrument.reset();
    retired.clear();
}

void InstrumentSource::waitUntilOpen()
{
    opened.get();
}

juce::String InstrumentSource::instrumentIdentity()
{
    waitUntilOpen();
    return bundle->getInstrumentIdentity();
}

std::unique_ptr<vst3host::Vst3Instrument> InstrumentSource::create()
{
    waitUntilOpen();

    {
        const std::scoped_lock lock (handingOver);

        // The move leaves the member null, so one caller gets the first instance and later ones
        // make their own, outside the lock.
        if (firstInstrument != nullptr)
            return std::move (firstInstrument);
    }

    return namingTheBundle (name, [this] { return bundle->createInstrument (sampleRate, blockSize); });
}

void InstrumentSource::retire (std::unique_ptr<vst3host::Vst3Instrument> instrument)
{
    const std::scoped_lock lock (handingOver);
    retired.push_back (std::move (instrument));
}
} // namespace quintarelo::render
