/*
 * Turns a bundle's path into a prepared plug-in instance in stages: the layout is checked on disk,
 * the format object lists the types inside, the first instrument is created, and its buses are set
 * up before it is prepared. A stage that fails throws with the bundle's path in front. The library
 * is opened directly only to explain an empty listing.
 */
#include "PluginLoader.h"

#include "RenderFailure.h"

#include <dlfcn.h>

namespace quintarelo::render
{
namespace
{
// The layout JUCE's VST 3 hosting loads on Linux: BUNDLE.vst3/Contents/x86_64-linux/BUNDLE.so.
juce::String libraryPathIn (const juce::File& bundle)
{
    // Relative to the bundle, so the same text serves the lookup and the error message: Organ.vst3
    // gives Contents/x86_64-linux/Organ.so.
    return "Contents/x86_64-linux/" + bundle.getFileNameWithoutExtension() + ".so";
}

juce::File libraryOf (const juce::File& bundle) { return bundle.getChildFile (libraryPathIn (bundle)); }

void checkIsBundle (const juce::File& bundle)
{
    const auto name = bundle.getFullPathName();

    if (! bundle.exists())
        throw RenderFailure (name + ": no such plug-in bundle");

    if (! bundle.isDirectory() || ! bundle.hasFileExtension (".vst3"))
        throw RenderFailure (name + ": not a VST 3 bundle (a folder named NAME.vst3)");

    if (! libraryOf (bundle).existsAsFile())
        throw RenderFailure (name + ": not a VST 3 bundle for this machine: it has no " + libraryPathIn (bundle));
}

// JUCE's hosting says only that it found nothing; the dynamic loader can say why.
juce::String whyNothingIsDescribed (const juce::File& library)
{
    auto* handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    // dlerror describes the latest failure, so it is read before any other call to the loader.
    if (handle == nullptr)
        return "the plug-in failed to load: " + juce::String (::dlerror());

    const bool isVst3 = ::dlsym (handle, "GetPluginFactory") != nullptr;
    ::dlclose (handle);

    return isVst3 ? "holds no instrument: its factory describes no plug-in that could be created"
                  : "the plug-in failed to load: its library exports no GetPluginFactory";
}

juce::PluginDescription findInstrument (juce::VST3PluginFormat& format, const juce::File& bundle)
{
    const auto name = bundle.getFullPathName();
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, name);

    // The description is returned as a copy, since the array deletes its own on return.
    for (const auto* type : types)
        if (type->isInstrument)
            return *type;

    if (types.isEmpty())
        throw RenderFailure (name + ": " + whyNothingIsDescribed (libraryOf (bundle)));

    juce::StringArray others;

    for (const auto* type : types)
        others.add (type->name + " (" + type->category + ")");

    throw RenderFailure (name + ": holds no instrument, only " + others.joinIntoString (", "));
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadInstrument (const juce::File& bundle, double sampleRate, int blockSize)
{
    checkIsBundle (bundle);

    juce::VST3PluginFormat format;
    const auto description = findInstrument (format, bundle);

    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw RenderFailure (bundle.getFullPathName() + ": the plug-in " + description.name + " failed to load"
                             + (error.isEmpty() ? juce::String() : ": " + error));

    // The buses are enabled before the output channels are counted and before prepareToPlay, which
    // has to see the final layout.
    instance->enableAllBuses();

    if (instance->getMainBusNumOutputChannels() == 0)
        throw RenderFailure (bundle.getFullPathName() + ": the plug-in " + description.name + " has no audio output");

    // Set before prepareToPlay, so the plug-in is already in offline mode when it prepares.
    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}
} // namespace quintarelo::render
