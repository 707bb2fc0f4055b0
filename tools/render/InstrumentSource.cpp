#include "InstrumentSource.h"

#include "EscapedName.h"
#include "RenderFailure.h"
#include "Vst3Failure.h"

#include <sys/stat.h>

namespace quintarelo::render
{
namespace
{
void checkIsBundle (const FileArgument& bundle)
{
    const auto name = bundle.name();
    const auto library = vst3host::libraryInBundle (bundle.fileName());
    struct stat status = {};

    if (::stat (bundle.path().c_str(), &status) != 0)
        throw RenderFailure (name + ": no such plug-in bundle");

    if (! S_ISDIR (status.st_mode) || ! escapedName (bundle.fileName()).endsWithIgnoreCase (".vst3"))
        throw RenderFailure (name + ": not a VST 3 bundle (a folder named NAME.vst3)");

    if (::stat ((bundle.path() + "/" + library).c_str(), &status) != 0 || ! S_ISREG (status.st_mode))
        throw RenderFailure (name + ": not a VST 3 bundle for this machine: it has no " + escapedName (library));
}

// What the host library reports, as a failure of the bundle the user named.
template <typename Step>
auto namingTheBundle (const juce::String& name, Step&& step)
{
    try
    {
        return step();
    }
    catch (const vst3host::Vst3Failure& failure)
    {
        throw RenderFailure (name + ": " + failure.message);
    }
}
} // namespace

InstrumentSource::InstrumentSource (const FileArgument& bundleFile, double rate, int frames)
    : sampleRate (rate), blockSize (frames), name (bundleFile.name())
{
    opened = std::async (std::launch::async, [this, bundleFile] {
                 checkIsBundle (bundleFile);
                 namingTheBundle (name, [&] {
                     bundle = std::make_unique<vst3host::Vst3Bundle> (bundleFile.path() + "/" + vst3host::libraryInBundle (bundleFile.fileName()));
                     firstInstrument = bundle->createInstrument (sampleRate, blockSize);
                 });
             }).share();
}

InstrumentSource::~InstrumentSource()
{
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
