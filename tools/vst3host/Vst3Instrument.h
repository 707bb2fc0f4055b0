#pragma once

#include "EventList.h"
#include "Vst3Module.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <memory>
#include <mutex>
#include <vector>

namespace quintarelo::vst3host
{
class Vst3Instrument;

// Where a VST 3 bundle keeps its library for this processor and system, as hosts look for it:
// Contents/x86_64-linux/NAME.so, or aarch64-linux, or Contents/x86_64-win/NAME.vst3, for the
// bundle NAME.vst3.
std::string libraryInBundle (const std::string& bundleFileName);

// A VST 3 bundle's library, opened once for every instance a render makes, as a host opens it
// (Vst3Module), and the first class of its factory that describes itself as an instrument.
// Throws a Vst3Failure when it will not load or holds no instrument.
class Vst3Bundle
{
public:
    explicit Vst3Bundle (const std::string& libraryPath, Vst3Module::Library library = Vst3Module::Library::shared);
    ~Vst3Bundle();

    // A fresh instance, its main output and event input active, set up for offline processing
    // and activated; throws a Vst3Failure when the plug-in will not. Any thread may call it.
    std::unique_ptr<Vst3Instrument> createInstrument (double sampleRate, int blockSize);

    // The instrument's name, version and vendor, and its class ID, as one line.
    const juce::String& getInstrumentIdentity() const noexcept { return instrumentIdentity; }

private:
    Vst3Module module;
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

    // The events of the next block, which the caller fills before each play().
    EventList& getEvents() noexcept { return events; }

    // Plays one block into the block's channels (at least getNumOutputChannels()), with the events
    // of getEvents(). Throws a Vst3Failure when the plug-in refuses the block.
    void play (juce::AudioBuffer<float>& block);

private:
    Steinberg::Vst::IComponent* component;
    Steinberg::Vst::IAudioProcessor* processor;
    const int numOutputChannels;
    std::mutex& lifetimes;
    EventList events;

    JUCE_DECLARE_NON_COPYABLE (Vst3Instrument)
};
} // namespace quintarelo::vst3host
