#pragma once

#include "FileArgument.h"
#include "RenderFailure.h"
#include "Vst3Failure.h"
#include "Vst3Instrument.h"

#include <memory>

namespace quintarelo::render
{
// What the host library reports while step runs, as a failure of the bundle the user named.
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

// The bundle's library, opened as Vst3Bundle opens it once the folder is known to be a bundle for
// this machine. Throws a RenderFailure naming the bundle for one that is not a bundle, holds no
// instrument or will not load. The renderer's InstrumentSource and the Python module open their
// bundles so.
std::unique_ptr<vst3host::Vst3Bundle> openBundleLibrary (const FileArgument& bundle,
                                                         vst3host::Vst3Module::Library library = vst3host::Vst3Module::Library::shared);
} // namespace quintarelo::render
