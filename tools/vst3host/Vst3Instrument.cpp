/*
 * Finds the instrument class in a VST 3 bundle and makes playable instances of it. The bundle
 * picks the class once, when it is constructed; createInstrument() then takes a component through
 * initialising, bus activation, setup and activation, in that order. The instance plays blocks
 * straight into the caller's buffers, and its destructor walks the steps back. Instances use the
 * bundle's mutex and the code of its library, so the bundle has to outlive them.
 */
#include "Vst3Instrument.h"

#include "Vst3Failure.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <cstring>
#include <filesystem>

using namespace Steinberg;

namespace quintarelo::vst3host
{
namespace
{
// What the factory tells about one class. The three strings come from IPluginFactory2 and stay
// empty where the factory does not offer it.
struct ClassDescription
{
    PClassInfo info {};
    juce::String subCategories, vendor, version;
};

// Stops at the field's end when the text fills it without a closing zero.
template <size_t size>
juce::String textOf (const char (&field)[size])
{
    return juce::String (juce::CharPointer_UTF8 (field), strnlen (field, size));
}

std::vector<ClassDescription> describeAudioClasses (IPluginFactory& factory)
{
    IPluginFactory2* factory2 = nullptr;
    factory.queryInterface (IPluginFactory2_iid, (void**) &factory2);

    std::vector<ClassDescription> classes;

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        ClassDescription description;

        // Factories list other classes too, such as edit controllers, under categories of their
        // own.
        if (factory.getClassInfo (i, &description.info) != kResultOk
            || std::strncmp (description.info.category, kVstAudioEffectClass, sizeof (description.info.category)) != 0)
            continue;

        if (PClassInfo2 info2 {}; factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == kResultOk)
        {
            description.subCategories = textOf (info2.subCategories);
            description.vendor = textOf (info2.vendor);
            description.version = textOf (info2.version);
        }

        classes.push_back (description);
    }

    // Gives back the reference that queryInterface added.
    if (factory2 != nullptr)
        factory2->release();

    return classes;
}

juce::String nameOf (const PClassInfo& info) { return textOf (info.name); }

// Its name, version and vendor, where the factory gives them, and the class ID that hosts know
// it by, whichever bundle or path it is loaded from.
juce::String identityOf (const ClassDescription& description)
{
    auto identity = nameOf (description.info);

    if (description.version.isNotEmpty())
        identity << " " << description.version;

    if (description.vendor.isNotEmpty())
        identity << " by " << description.vendor;

    // A group size of 0 leaves out the spaces, so the 16 bytes of the ID become 32 digits in one
    // run.
    return identity + ", class " + juce::String::toHexString (description.info.cid, sizeof (TUID), 0).toUpperCase();
}

} // namespace

//==============================================================================
std::string libraryInBundle (const std::string& bundleFileName)
{
#if defined(_WIN32)
    constexpr const char* suffix = ".vst3";
#else
    constexpr const char* suffix = ".so";
#endif

    // stem() takes off only the last extension: My.Synth.vst3 gives a library named My.Synth.
    return "Contents/" QUINTARELO_VST3_LIBRARY_FOLDER "/" + std::filesystem::path (bundleFileName).stem().string() + suffix;
}

Vst3Bundle::Vst3Bundle (const std::string& libraryPath, Vst3Module::Library library) : module (libraryPath, library)
{
    if (module.getFailure() == Vst3Module::Failure::notOpened)
        throw Vst3Failure ("the plug-in failed to load: " + juce::String (module.getError().c_str()));

    if (module.getFailure() == Vst3Module::Failure::noFactoryFunction)
        throw Vst3Failure ("the plug-in failed to load: its library exports no GetPluginFactory");

    auto* factory = module.getFactory();
    // A refused entry or a null factory has no message of its own above. Both leave the factory
    // null and end as an empty list, reported below as a bundle without an instrument.
    const auto classes = factory != nullptr ? describeAudioClasses (*factory) : std::vector<ClassDescription>();

    for (const auto& description : classes)
    {
        // Sub-categories are one string, such as Instrument|Synth, so a search inside it is
        // enough. A class without any can't match, and the first match in the factory's order
        // wins.
        if (description.subCategories.contains ("Instrument"))
        {
            std::memcpy (instrumentClass, description.info.cid, sizeof (TUID));
            instrumentName = nameOf (description.info);
            instrumentIdentity = identityOf (description);
            return;
        }
    }

    if (classes.empty())
        throw Vst3Failure ("holds no instrument: its factory describes no plug-in that could be created");

    juce::StringArray others;

    // The message lists what was found instead, for example: Echo (Fx|Delay).
    for (const auto& description : classes)
        others.add (nameOf (description.info) + " (" + description.subCategories + ")");

    throw Vst3Failure ("holds no instrument, only " + others.joinIntoString (", "));
}

Vst3Bundle::~Vst3Bundle() = default;

std::unique_ptr<Vst3Instrument> Vst3Bundle::createInstrument (double sampleRate, int blockSize)
{
    const auto failed = [this] (const juce::String& why) { return Vst3Failure ("the plug-in " + instrumentName + " " + why); };

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    {
        // The lock has to end with this scope. A failure further down destroys the new
        // Vst3Instrument, whose destructor takes the same mutex, and a std::mutex locked twice by
        // one thread would hang. Until that object exists, each failure here has to release the
        // component by hand.
        const std::scoped_lock lock (lifetimes);

        if (module.getFactory()->createInstance (instrumentClass, Vst::IComponent_iid, (void**) &component) != kResultOk || component == nullptr)
            throw failed ("failed to load");

        // Nothing a render asks of the plug-in needs a host context.
        if (component->initialize (nullptr) != kResultOk)
        {
            // Only released, not terminated, because it never initialised.
            component->release();
            throw failed ("failed to load: it did not initialise");
        }

        if (component->queryInterface (Vst::IAudioProcessor_iid, (void**) &processor) != kResultOk || processor == nullptr)
        {
            component->terminate();
            component->release();
            throw failed ("failed to load: it is not an audio processor");
        }
    }

    Vst::BusInfo output {};
    // Only the first output bus is used, and its details are asked for only once the count shows
    // that it exists.
    const bool hasOutput = component->getBusCount (Vst::kAudio, Vst::kOutput) > 0
                           && component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, output) == kResultOk
                           && output.channelCount > 0;

    // Owned from here, so that every failure below undoes what was done.
    auto instrument = std::make_unique<Vst3Instrument> (component, processor, hasOutput ? output.channelCount : 0, lifetimes);

    if (! hasOutput)
        throw failed ("has no audio output");

    // play() supplies no input buffers, so every audio input is switched off.
    for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, Vst::kInput); ++bus)
        component->activateBus (Vst::kAudio, Vst::kInput, bus, false);

    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    if (component->getBusCount (Vst::kEvent, Vst::kInput) > 0)
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

    // VST 3 takes the setup only while the component is inactive, so this comes before
    // setActive(). blockSize is the largest block the plug-in has to expect, and play() must not
    // be given a longer one.
    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, blockSize, sampleRate };

    if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        throw failed ("failed to load: it refused " + juce::String (sampleRate) + " Hz in blocks of " + juce::String (blockSize));

    // The result is not looked at, so a plug-in that does not implement this call can still play.
    processor->setProcessing (true);
    return instrument;
}

//==============================================================================
Vst3Instrument::Vst3Instrument (Vst::IComponent* componentToUse, Vst::IAudioProcessor* processorToUse, int numOutputs,
                                std::mutex& lifetimesToUse)
    : component (componentToUse), processor (processorToUse), numOutputChannels (numOutputs), lifetimes (lifetimesToUse)
{
}

// Also runs for an instance whose creation failed halfway, and so may stop one that never became
// active. Processing stops before deactivation, and the processor's reference goes before the
// component is terminated. Only ending the instance needs the lock.
Vst3Instrument::~Vst3Instrument()
{
    processor->setProcessing (false);
    component->setActive (false);

    const std::scoped_lock lock (lifetimes);
    processor->release();
    component->terminate();
    component->release();
}

bool Vst3Instrument::restart()
{
    processor->setProcessing (false);
    component->setActive (false);

    // The setup made at creation still holds, so it is not repeated. After a false, the instance
    // is left inactive and must not be played.
    if (component->setActive (true) != kResultOk)
        return false;

    processor->setProcessing (true);
    return true;
}

void Vst3Instrument::play (juce::AudioBuffer<float>& block)
{
    Vst::AudioBusBuffers output {};
    output.numChannels = numOutputChannels;
    // The plug-in writes through these pointers directly into the caller's block. Channels beyond
    // numOutputChannels are not handed over and keep their content.
    output.channelBuffers32 = const_cast<float**> (block.getArrayOfWritePointers()); // the SDK asks for no const

    // ProcessData starts out empty, so what is not set below stays absent: audio inputs, parameter
    // changes and the process context.
    Vst::ProcessData data;
    data.processMode = Vst::kOffline;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block.getNumSamples();
    data.numOutputs = 1;
    data.outputs = &output;
    // The list is not emptied after the block. Events left in it would be delivered again by the
    // next play().
    data.inputEvents = &events;

    if (processor->process (data) != kResultOk)
        throw Vst3Failure ("the plug-in refused to process a block of " + juce::String (block.getNumSamples()) + " frames");
}
} // namespace quintarelo::vst3host
