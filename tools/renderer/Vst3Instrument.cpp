/*
 * Loads a VST 3 plug-in's library, picks the first class that calls itself an instrument and
 * creates instances that turn blocks of MIDI messages into audio. The bundle's constructor checks
 * the path, loads the library and remembers the class; createInstrument() builds, sets up and
 * activates a component from the stored factory. Each play() then translates a block's messages
 * into the instance's event list and passes it to the processor with the block's channels as
 * output. Instances run code from the bundle's library and refer to its mutex, so they must be
 * gone before the bundle is.
 */
#include "Vst3Instrument.h"

#include "EscapedName.h"
#include "RenderFailure.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Steinberg;

namespace quintarelo::render
{
namespace
{
// The layout VST 3 hosts load on Linux, in the folder named after the processor:
// BUNDLE.vst3/Contents/x86_64-linux/BUNDLE.so, or aarch64-linux.
std::string libraryPathIn (const FileArgument& bundle)
{
    // stem() drops the last extension only: My.Synth.vst3 gives My.Synth.so.
    return "Contents/" QUINTARELO_VST3_LIBRARY_FOLDER "/" + std::filesystem::path (bundle.fileName()).stem().string() + ".so";
}

void checkIsBundle (const FileArgument& bundle)
{
    const auto name = bundle.name();
    struct stat status = {};

    // stat follows symbolic links, so a link to a bundle's folder passes as the folder does.
    if (::stat (bundle.path().c_str(), &status) != 0)
        throw RenderFailure (name + ": no such plug-in bundle");

    if (! S_ISDIR (status.st_mode) || ! escapedName (bundle.fileName()).endsWithIgnoreCase (".vst3"))
        throw RenderFailure (name + ": not a VST 3 bundle (a folder named NAME.vst3)");

    if (::stat ((bundle.path() + "/" + libraryPathIn (bundle)).c_str(), &status) != 0 || ! S_ISREG (status.st_mode))
        throw RenderFailure (name + ": not a VST 3 bundle for this machine: it has no " + escapedName (libraryPathIn (bundle)));
}

// The dynamic loader knows a library by its file, so a copy of the file in memory is another
// library to it, loaded afresh. The copy stays open: the loader also knows a library by the name
// it was opened by, which another copy under the same descriptor's number would have.
void* openCopyOf (const std::string& path)
{
    const int original = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    const juce::ScopeGuard closing { [original] {
        if (original >= 0)
            ::close (original);
    } };

    struct stat status = {};

    if (original < 0 || ::fstat (original, &status) != 0)
        return nullptr;

    // The name is only a label shown in /proc, so several copies may carry the same one.
    const int copy = ::memfd_create (fileNameOf (path).c_str(), MFD_CLOEXEC);

    // sendfile moves the offset on itself, so the loop has no step of its own and a partial
    // transfer resumes where it stopped. Zero counts as failure too: it means the file ended
    // before the size fstat gave, and the loop would otherwise never end.
    for (off_t copied = 0; copy >= 0 && copied < status.st_size;)
    {
        if (::sendfile (copy, original, &copied, (size_t) (status.st_size - copied)) <= 0)
        {
            ::close (copy);
            return nullptr;
        }
    }

    // A file in memory has no path, and dlopen needs one, so the descriptor's entry in /proc
    // stands in for it. RTLD_LOCAL keeps the copy's symbols from resolving references in libraries
    // loaded later.
    auto* library = copy >= 0 ? ::dlopen (("/proc/self/fd/" + std::to_string (copy)).c_str(), RTLD_LAZY | RTLD_LOCAL) : nullptr;

    if (library == nullptr && copy >= 0)
        ::close (copy);

    return library;
}

struct ClassDescription
{
    PClassInfo info {};
    juce::String subCategories, vendor, version;
};

template <size_t size>
juce::String textOf (const char (&field)[size])
{
    return juce::String (juce::CharPointer_UTF8 (field), strnlen (field, size));
}

std::vector<ClassDescription> describeAudioClasses (IPluginFactory& factory)
{
    // Subcategories come only from this second interface. With a factory that lacks it they stay
    // empty, so none of its classes can be taken for an instrument, though they are still listed
    // by name. The reference gained here is released below.
    IPluginFactory2* factory2 = nullptr;
    factory.queryInterface (IPluginFactory2_iid, (void**) &factory2);

    std::vector<ClassDescription> classes;

    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        ClassDescription description;

        // A factory may also list classes that are not processors, such as edit controllers; the
        // category tells them apart.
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

    return identity + ", class " + juce::String::toHexString (description.info.cid, sizeof (TUID), 0).toUpperCase();
}

// The MIDI messages a VST 3 host delivers as events; other channel messages would reach a
// plug-in through its edit controller's parameters, which a render does without.
bool toEvent (const BlockEvent& blockEvent, Vst::Event& event)
{
    const auto* bytes = blockEvent.message.getRawData();
    const auto numBytes = blockEvent.message.getRawDataSize();
    // The caller reuses one event, so nothing of the previous message may remain. Zero also sends
    // the event to bus 0, the event input that createInstrument() activates.
    event = {};
    event.sampleOffset = blockEvent.offset;

    if (bytes[0] == 0xf0)
    {
        // The event points at the message's own bytes, the leading 0xf0 included, so the message
        // must outlive the process call that reads it.
        event.type = Vst::Event::kDataEvent;
        event.data = { (uint32) numBytes, Vst::DataEvent::kMidiSysEx, bytes };
        return true;
    }

    // Program change and channel pressure have two bytes and end here, which also keeps the reads
    // of bytes[1] and bytes[2] within the message.
    if (numBytes < 3)
        return false;

    const auto channel = (int16) (bytes[0] & 0x0f);
    const auto pitch = (int16) bytes[1];
    // Maps 0 to 127 onto 0 to 1: 64 gives about 0.504 and 127 exactly 1.
    const auto value = (float) bytes[2] / 127.0f;

    switch (bytes[0] & 0xf0)
    {
        case 0x90:
            // MIDI lets a note-on with velocity 0 stand for a note-off, so 0x90 60 0 falls through
            // to a note-off for pitch 60.
            if (bytes[2] != 0)
            {
                event.type = Vst::Event::kNoteOnEvent;
                // The fields are ordered differently in the two note events: here tuning precedes
                // velocity, while a note-off has velocity, note ID, then tuning. The ID -1 means
                // none, which leaves channel and pitch to pair a note-off with its note.
                event.noteOn = { channel, pitch, 0.0f, value, 0, -1 };
                return true;
            }

            event.type = Vst::Event::kNoteOffEvent;
            event.noteOff = { channel, pitch, 0.0f, -1, 0.0f };
            return true;

        case 0x80:
            event.type = Vst::Event::kNoteOffEvent;
            event.noteOff = { channel, pitch, value, -1, 0.0f };
            return true;

        case 0xa0:
            event.type = Vst::Event::kPolyPressureEvent;
            event.polyPressure = { channel, pitch, value, -1 };
            return true;

        default:
            return false;
    }
}
} // namespace

//==============================================================================
Vst3Bundle::Vst3Bundle (const FileArgument& bundle, Library libraryToOpen) : name (bundle.name())
{
    checkIsBundle (bundle);

    const auto path = bundle.path() + "/" + libraryPathIn (bundle);
    // A shared open of a library that is already loaded returns that same one, with its statics as
    // they are.
    library = libraryToOpen == Library::shared ? ::dlopen (path.c_str(), RTLD_LAZY | RTLD_LOCAL) : openCopyOf (path);

    if (library == nullptr)
    {
        // A copy that could not be made leaves the loader no error of its own.
        const auto* loaderError = ::dlerror();
        throw RenderFailure (name + ": the plug-in failed to load: " + juce::String (loaderError != nullptr ? loaderError : std::strerror (errno)));
    }

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = IPluginFactory*(PLUGIN_API*) ();
    auto* moduleEntry = reinterpret_cast<EntryFunction> (::dlsym (library, "ModuleEntry"));
    auto* getPluginFactory = reinterpret_cast<FactoryFunction> (::dlsym (library, "GetPluginFactory"));

    if (getPluginFactory == nullptr)
        throw RenderFailure (name + ": the plug-in failed to load: its library exports no GetPluginFactory");

    // ModuleEntry has to run before the factory is asked for. A library without one counts as
    // entered; if it returns false, the factory stays null, the class list stays empty and the
    // constructor ends by throwing.
    entered = moduleEntry == nullptr || moduleEntry (library);

    if (entered)
        factory = getPluginFactory();

    const auto classes = factory != nullptr ? describeAudioClasses (*factory) : std::vector<ClassDescription>();

    for (const auto& description : classes)
    {
        // Subcategories are joined in one text, such as Instrument|Synth, so this looks for the
        // word within it. The factory's order decides between several instruments.
        if (description.subCategories.contains ("Instrument"))
        {
            std::memcpy (instrumentClass, description.info.cid, sizeof (TUID));
            instrumentName = nameOf (description.info);
            instrumentIdentity = identityOf (description);
            return;
        }
    }

    if (classes.empty())
        throw RenderFailure (name + ": holds no instrument: its factory describes no plug-in that could be created");

    juce::StringArray others;

    for (const auto& description : classes)
        others.add (nameOf (description.info) + " (" + description.subCategories + ")");

    throw RenderFailure (name + ": holds no instrument, only " + others.joinIntoString (", "));
}

Vst3Bundle::~Vst3Bundle()
{
    // The factory's code and ModuleExit both live in the library, so unloading comes last.
    if (factory != nullptr)
        factory->release();

    if (auto* moduleExit = reinterpret_cast<bool (*)()> (::dlsym (library, "ModuleExit")); entered && moduleExit != nullptr)
        moduleExit();

    ::dlclose (library);
}

std::unique_ptr<Vst3Instrument> Vst3Bundle::createInstrument (double sampleRate, int blockSize)
{
    const auto failed = [this] (const juce::String& why) {
        return RenderFailure (name + ": the plug-in " + instrumentName + " " + why);
    };

    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;

    {
        // The lock ends with this scope, before an instrument exists: its destructor takes the
        // same mutex, which is not recursive, so a failure further down would otherwise deadlock.
        // Until then nothing owns the component, and each failure undoes the earlier steps by
        // hand.
        const std::scoped_lock lock (lifetimes);

        if (factory->createInstance (instrumentClass, Vst::IComponent_iid, (void**) &component) != kResultOk || component == nullptr)
            throw failed ("failed to load");

        // Nothing a render asks of the plug-in needs a host context.
        if (component->initialize (nullptr) != kResultOk)
        {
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
    const bool hasOutput = component->getBusCount (Vst::kAudio, Vst::kOutput) > 0
                           && component->getBusInfo (Vst::kAudio, Vst::kOutput, 0, output) == kResultOk
                           && output.channelCount > 0;

    // Owned from here, so that every failure below undoes what was done.
    auto instrument = std::make_unique<Vst3Instrument> (component, processor, hasOutput ? output.channelCount : 0, lifetimes);

    if (! hasOutput)
        throw failed ("has no audio output");

    // play() passes no input buffers, so no audio input may stay active. Likewise only output bus
    // 0 is activated, the one bus play() supplies.
    for (int32 bus = 0; bus < component->getBusCount (Vst::kAudio, Vst::kInput); ++bus)
        component->activateBus (Vst::kAudio, Vst::kInput, bus, false);

    component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

    // A plug-in without an event input is still accepted.
    if (component->getBusCount (Vst::kEvent, Vst::kInput) > 0)
        component->activateBus (Vst::kEvent, Vst::kInput, 0, true);

    // Setup must precede activation, as a processor takes it only while inactive. blockSize is the
    // largest block the plug-in has to expect, so play() must not be given a longer one, and
    // kSample32 matches the float buffers it passes.
    Vst::ProcessSetup setup { Vst::kOffline, Vst::kSample32, blockSize, sampleRate };

    if (processor->setupProcessing (setup) != kResultOk || component->setActive (true) != kResultOk)
        throw failed ("failed to load: it refused " + juce::String (sampleRate) + " Hz in blocks of " + juce::String (blockSize));

    // The result is not checked, as a plug-in may answer that it does not implement this call.
    processor->setProcessing (true);
    return instrument;
}

//==============================================================================
// The events of one block, in a list the plug-in reads through its interface. It lives inside
// its instrument, so its reference count only has to balance.
class Vst3Instrument::EventQueue final : public Vst::IEventList
{
public:
    // Clearing a vector keeps its capacity, so filling allocates again only when a block brings
    // more events than the list has yet held room for.
    EventQueue() { events.reserve (1024); }

    tresult PLUGIN_API queryInterface (const TUID queriedIid, void** obj) override
    {
        if (std::memcmp (queriedIid, Vst::IEventList_iid, sizeof (TUID)) == 0 || std::memcmp (queriedIid, FUnknown_iid, sizeof (TUID)) == 0)
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || (size_t) index >= events.size())
            return kInvalidArgument;

        e = events[(size_t) index];
        return kResultOk;
    }

    // The list is input only: the plug-in cannot add to it.
    tresult PLUGIN_API addEvent (Vst::Event&) override { return kResultFalse; }

    void fill (const BlockEvents& blockEvents)
    {
        events.clear();
        Vst::Event event;

        // Messages toEvent() turns down are skipped, so the list can be shorter than the block's;
        // the order is kept.
        for (const auto& blockEvent : blockEvents)
            if (toEvent (blockEvent, event))
                events.push_back (event);
    }

private:
    std::vector<Vst::Event> events;
};

Vst3Instrument::Vst3Instrument (Vst::IComponent* componentToUse, Vst::IAudioProcessor* processorToUse, int numOutputs,
                                std::mutex& lifetimesToUse)
    : component (componentToUse), processor (processorToUse), numOutputChannels (numOutputs), lifetimes (lifetimesToUse),
      events (std::make_unique<EventQueue>())
{
}

Vst3Instrument::~Vst3Instrument()
{
    processor->setProcessing (false);
    component->setActive (false);

    // Stopping needs no lock; only the teardown shared with other instances does. The processor is
    // an interface of the component, so its reference goes before the component is terminated.
    const std::scoped_lock lock (lifetimes);
    processor->release();
    component->terminate();
    component->release();
}

bool Vst3Instrument::restart()
{
    processor->setProcessing (false);
    component->setActive (false);

    // The setup from createInstrument() still holds, so it is not repeated. After false the
    // instance is inactive and must not be played.
    if (component->setActive (true) != kResultOk)
        return false;

    processor->setProcessing (true);
    return true;
}

void Vst3Instrument::play (juce::AudioBuffer<float>& block, const BlockEvents& blockEvents)
{
    events->fill (blockEvents);

    Vst::AudioBusBuffers output {};
    // The plug-in writes straight into the block's first numOutputChannels channels; further ones
    // are left as they were.
    output.numChannels = numOutputChannels;
    output.channelBuffers32 = const_cast<float**> (block.getArrayOfWritePointers()); // the SDK asks for no const

    // ProcessData starts out zeroed, so the plug-in sees no audio inputs, no parameter changes and
    // no process context.
    Vst::ProcessData data;
    data.processMode = Vst::kOffline;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block.getNumSamples();
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputEvents = events.get();

    if (processor->process (data) != kResultOk)
        throw RenderFailure ("the plug-in refused to process a block of " + juce::String (block.getNumSamples()) + " frames");
}
} // namespace quintarelo::render
