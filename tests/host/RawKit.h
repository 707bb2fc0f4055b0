#pragma once

#include "ChunkStream.h"
#include "EventList.h"
#include "HostedKit.h"
#include "Vst3Module.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quintarelo::test
{
// Where a host looks for the module inside the bundle: in the folder named after the processor
// and the system (x86_64-linux, aarch64-linux, x86_64-win).
inline constexpr const char* bundleModulePath = QUINTARELO_VST3_LIBRARY_PATH;

// The SDK's UTF-16 strings, for comparing against plain ASCII expectations.
std::string toAscii (const Steinberg::char16* text);

// A VST 3 note-on; the velocity is a fraction of full scale, as the interfaces carry it.
Steinberg::Vst::Event noteOn (Steinberg::int16 channel, Steinberg::int16 pitch, float velocity, Steinberg::int32 offset = 0);

// A note-on of a MIDI velocity of 1 to 127, which JUCE turns back into exactly that velocity.
Steinberg::Vst::Event noteOnAtMidiVelocity (Steinberg::int16 channel, Steinberg::int16 pitch, int velocity, Steinberg::int32 offset = 0);

Steinberg::Vst::Event noteOff (Steinberg::int16 channel, Steinberg::int16 pitch, Steinberg::int32 offset = 0);

// The notes of a block of MIDI as the VST 3 events a host sends for them: note-ons, note-ons of
// velocity 0 and note-offs. The other messages have no event of their own.
std::vector<Steinberg::Vst::Event> eventsOf (const std::vector<TimedMessage>& messages);

// The output buffers a host hands the processor for one block. Every channel has frames past the
// block and there is one channel pointer more than the bus holds, all filled with a value the
// plug-in never plays, so that anything written where no channel or frame exists shows.
class HostOutput
{
public:
    // numChannels 0 with passBus true passes a bus without channel buffers, as a host may for a
    // disabled bus; passBus false passes no bus at all.
    HostOutput (int numChannels, int numFrames, bool passBus = true);

    Steinberg::Vst::AudioBusBuffers* getBuses() noexcept { return passBus ? &bus : nullptr; }
    Steinberg::int32 getNumBuses() const noexcept { return passBus ? 1 : 0; }

    // The block as played, one buffer channel per bus channel.
    juce::AudioBuffer<float> getPlayed() const;

    // Every guard frame and the spare channel still hold the fill value.
    ::testing::AssertionResult guardsAreUntouched() const;

    static constexpr float fill = -1234.5f;
    static constexpr int guardFrames = 16;

private:
    int numChannels, numFrames;
    bool passBus;
    std::vector<std::vector<float>> storage; // numChannels + 1 channels of numFrames + guardFrames
    std::vector<float*> pointers;
    Steinberg::Vst::AudioBusBuffers bus {};
};

// The bundle's processor component created from a factory and initialised, as a host has it
// before it asks about buses. Failures are reported to the running test.
class InitialisedComponent
{
public:
    explicit InitialisedComponent (Steinberg::IPluginFactory& factory);
    ~InitialisedComponent();

    bool isReady() const noexcept { return initialised; }

    Steinberg::Vst::IComponent& get() noexcept { return *component; }

private:
    Steinberg::Vst::IComponent* component = nullptr;
    bool initialised = false;

    InitialisedComponent (const InitialisedComponent&) = delete;
    InitialisedComponent& operator= (const InitialisedComponent&) = delete;
};

// The bundle's processor component driven through nothing but the VST 3 interfaces, the way a
// host drives it: set up for a largest block, buses switched on, activated, then processed block
// by block. Failures are reported to the running test.
class RawKit
{
public:
    RawKit (Steinberg::IPluginFactory& factory, int maxBlockSize, double sampleRate = 44100.0);
    ~RawKit();

    bool isReady() const noexcept { return processor != nullptr; }

    Steinberg::Vst::IComponent& getComponent() noexcept { return component.get(); }
    Steinberg::Vst::IAudioProcessor& getProcessor() noexcept { return *processor; }

    // setActive and setProcessing, in the order a host calls them.
    void activate();
    void deactivate();

    // One block of the given events into the given buffers; returns what process answered.
    Steinberg::tresult process (HostOutput& output, int numFrames, std::vector<Steinberg::Vst::Event> events);

    // One block into a stereo output, as played.
    juce::AudioBuffer<float> play (int numFrames, std::vector<Steinberg::Vst::Event> events);

private:
    InitialisedComponent component;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool active = false;

    RawKit (const RawKit&) = delete;
    RawKit& operator= (const RawKit&) = delete;
};

// A test with the bundle's module open and one activated RawKit for blocks of up to blockSize.
class RawKitTest : public ::testing::Test
{
protected:
    void SetUp() override;

    static constexpr int blockSize = 512;
    vst3host::Vst3Module module { bundleModulePath };
    std::unique_ptr<RawKit> kit;
};
} // namespace quintarelo::test
