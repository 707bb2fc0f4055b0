#pragma once

#include "FileArgument.h"
#include "Render.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <memory>
#include <mutex>
#include <vector>

namespace quintarelo::render
{
class Vst3Instrument;

// A VST 3 bundle's library, opened once for every instance a render makes, as a host opens it:
// dlopen, ModuleEntry, GetPluginFactory, and the first class that describes itself as an
// instrument. Throws a RenderFailure naming the bundle when it is not a bundle, holds no
// instrument, or will not load.
class Vst3Bundle
{
public:
    // Which instance of the bundle's library the process gets.
    enum class Library
    {
        // The one the dynamic loader has, opened now or already open.
        shared,
        // One of its own, loaded from a copy of the library's file: the library's statics and its
        // threads start afresh, as in a forked child, where the threads of the one the parent
        // opened are gone. Needs /proc.
        ownCopy
    };

    explicit Vst3Bundle (const FileArgument& bundle, Library library = Library::shared);
    ~Vst3Bundle();

    // A fresh instance, its main output and event input active, set up for offline processing
    // and activated. Any thread may call it.
    std::unique_ptr<Vst3Instrument> createInstrument (double sampleRate, int blockSize);

    // The instrument's name, version and vendor, and its class ID, as one line.
    const juce::String& getInstrumentIdentity() const noexcept { return instrumentIdentity; }

private:
    const juce::String name; // how messages name the bundle
    void* library = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::TUID instrumentClass {};
    juce::String instrumentName, instrumentIdentity;

    // Held while an instance is made or goes: a host makes and ends instances on one thread, and
    // plug-ins count what they share between their instances without a guard of their own.
    std::mutex lifetimes;

    JUCE_DECLARE_NON_COPYABLE (Vst3Bundle)
};

// One instance of the bundle's instrument, processing on the thread that calls play(). Only what
// rendering needs: no edit controller, no parameters; note-ons, note-offs, polyphonic pressure
// and SysEx are delivered as events, other channel messages are not.
class Vst3Instrument
{
public:
    Vst3Instrument (Steinberg::Vst::IComponent* component, Steinberg::Vst::IAudioProcessor* processor, int numOutputChannels,
                    std::mutex& lifetimes);
    ~Vst3Instrument();

    int getNumOutputChannels() const noexcept { return numOutputChannels; }

    // Deactivates the instance and activates it again, as a host does between renders, so that
    // nothing the last render left sounding reaches the next. False when the plug-in will not
    // become active again.
    bool restart();

    // Plays one block into the block's channels (at least getNumOutputChannels()), the events at
    // their offsets. Throws a RenderFailure when the plug-in refuses the block.
    void play (juce::AudioBuffer<float>& block, const BlockEvents& events);

private:
    class EventQueue;

    Steinberg::Vst::IComponent* component;
    Steinberg::Vst::IAudioProcessor* processor;
    const int numOutputChannels;
    std::mutex& lifetimes;
    std::unique_ptr<EventQueue> events;

    JUCE_DECLARE_NON_COPYABLE (Vst3Instrument)
};
} // namespace quintarelo::render
