/*
 * Drives a VST 3 processor component through its raw interfaces and catches writes outside the
 * output block. InitialisedComponent creates and initialises the component; RawKit then queries
 * its audio processor, sets it up and activates it, and teardown runs the other way. For each
 * block, play makes fresh buffers, process passes them on with the events, and the guards are
 * checked before the samples are copied out. Failed steps are recorded in the running gtest test,
 * and isReady tells whether setup got through.
 */
#include "RawKit.h"

#include <cstring>

using namespace Steinberg;

namespace quintarelo::test
{
std::string toAscii (const char16* text)
{
    std::string result;

    // Stops at the terminating zero, so text must not be null. Each UTF-16 unit from 0x80 up
    // becomes one '?', so a surrogate pair gives two.
    for (; *text != 0; ++text)
        result += *text < 0x80 ? (char) *text : '?';

    return result;
}

Vst::Event noteOn (int16 channel, int16 pitch, float velocity, int32 offset)
{
    Vst::Event e {};
    e.type = Vst::Event::kNoteOnEvent;
    e.sampleOffset = offset;
    // In order: channel, pitch, tuning, velocity, length and note id, where -1 means no id.
    e.noteOn = { channel, pitch, 0.0f, velocity, 0, -1 };
    return e;
}

Vst::Event noteOnAtMidiVelocity (int16 channel, int16 pitch, int velocity, int32 offset)
{
    return noteOn (channel, pitch, (float) velocity / 127.0f, offset);
}

Vst::Event noteOff (int16 channel, int16 pitch, int32 offset)
{
    Vst::Event e {};
    e.type = Vst::Event::kNoteOffEvent;
    e.sampleOffset = offset;
    // The field order differs from the note-on: velocity, note id, then tuning.
    e.noteOff = { channel, pitch, 0.5f, -1, 0.0f };
    return e;
}

std::vector<Vst::Event> eventsOf (const std::vector<TimedMessage>& messages)
{
    std::vector<Vst::Event> events;

    for (const auto& m : messages)
    {
        // JUCE counts channels from 1 and VST 3 from 0, so channel 10 becomes 9.
        const auto channel = (int16) (m.message.getChannel() - 1);
        const auto pitch = (int16) m.message.getNoteNumber();

        // The two flags keep a note-on of velocity 0 a note-on event with velocity 0.0; isNoteOff
        // (false) does not claim it either.
        if (m.message.isNoteOn (true))
            events.push_back (noteOnAtMidiVelocity (channel, pitch, m.message.getVelocity(), m.offset));
        else if (m.message.isNoteOff (false))
            events.push_back (noteOff (channel, pitch, m.offset));
    }

    return events;
}

//==============================================================================
HostOutput::HostOutput (int channels, int frames, bool shouldPassBus)
    : numChannels (channels), numFrames (frames), passBus (shouldPassBus),
      storage ((size_t) channels + 1, std::vector<float> ((size_t) (frames + guardFrames), fill))
{
    // These point into the inner vectors, so storage must not be resized afterwards. The spare
    // channel gets a pointer too: a bus of 2 channels has 3.
    for (auto& channel : storage)
        pointers.push_back (channel.data());

    bus.numChannels = numChannels;
    bus.channelBuffers32 = numChannels > 0 ? pointers.data() : nullptr;
}

juce::AudioBuffer<float> HostOutput::getPlayed() const
{
    juce::AudioBuffer<float> played (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
        played.copyFrom (channel, 0, storage[(size_t) channel].data(), numFrames);

    return played;
}

::testing::AssertionResult HostOutput::guardsAreUntouched() const
{
    for (size_t channel = 0; channel < storage.size(); ++channel)
    {
        // In a bus channel the guard starts after the block, but the spare channel is guard
        // throughout. With 2 channels of 512 frames, channels 0 and 1 are checked from 512 to 527
        // and channel 2 from 0 to 527.
        const auto firstGuard = (int) channel < numChannels ? numFrames : 0;

        for (int frame = firstGuard; frame < numFrames + guardFrames; ++frame)
            if (std::memcmp (&storage[channel][(size_t) frame], &fill, sizeof (float)) != 0)
                return ::testing::AssertionFailure() << "written: channel " << channel << " of " << numChannels
                                                     << ", frame " << frame << " of " << numFrames;
    }

    return ::testing::AssertionSuccess();
}

//==============================================================================
InitialisedComponent::InitialisedComponent (IPluginFactory& factory)
{
    // Takes the first audio effect class that yields a component; classes of other categories are
    // passed over.
    for (int32 i = 0; i < factory.countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};

        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            EXPECT_EQ (factory.createInstance (info.cid, Vst::IComponent_iid, (void**) &component), kResultOk);
        }
    }

    if (component == nullptr)
    {
        ADD_FAILURE() << "the factory made no processor component";
        return;
    }

    // Nothing the component does here needs a host context.
    initialised = component->initialize (nullptr) == kResultOk;

    if (! initialised)
        ADD_FAILURE() << "the component did not initialise";
}

InitialisedComponent::~InitialisedComponent()
{
    // terminate pairs only with a successful initialize, while the reference from createInstance
    // is released either way.
    if (initialised)
    {
        EXPECT_EQ (component->terminate(), kResultOk);
    }

    if (component != nullptr)
        component->release();
}

//==============================================================================
RawKit::RawKit (IPluginFactory& factory, int maxBlockSize, double sampleRate) : component (factory)
{
    Vst::IAudioProcessor* audioProcessor = nullptr;

    // isReady comes first because getComponent dereferences a pointer that is null when creation
    // failed. A successful query adds a reference, which the destructor releases.
    if (! component.isReady() || getComponent().queryInterface (Vst::IAudioProcessor_iid, (void**) &audioProcessor) != kResultOk)
    {
        ADD_FAILURE() << "the component is no audio processor";
        return;
    }

    // Setup and bus activation belong before setActive, while the component is still inactive.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };
    EXPECT_EQ (audioProcessor->setupProcessing (setup), kResultOk);
    EXPECT_EQ (getComponent().activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    EXPECT_EQ (getComponent().activateBus (Vst::kEvent, Vst::kInput, 0, true), kResultOk);
    // Set only now, so that isReady stays false after the early return, but before activate, which
    // calls through it.
    processor = audioProcessor;
    activate();
}

RawKit::~RawKit()
{
    // The component member is destroyed after this body, so terminate runs once the processor
    // reference is gone.
    if (processor != nullptr)
    {
        deactivate();
        processor->release();
    }
}

void RawKit::activate()
{
    EXPECT_EQ (getComponent().setActive (true), kResultOk);
    active = true;
    processor->setProcessing (true);
}

void RawKit::deactivate()
{
    // The flag makes a repeated call do nothing, as when a test has deactivated the kit before the
    // destructor runs.
    if (active)
    {
        processor->setProcessing (false);
        EXPECT_EQ (getComponent().setActive (false), kResultOk);
        active = false;
    }
}

tresult RawKit::process (HostOutput& output, int numFrames, std::vector<Vst::Event> events)
{
    // Lives only until process returns, as do the buffers' pointers in data.
    vst3host::EventList eventList (std::move (events));

    // Its constructor clears the fields not set below, so there are no input buses, parameter
    // changes or process context.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numFrames;
    data.numOutputs = output.getNumBuses();
    data.outputs = output.getBuses();
    data.inputEvents = &eventList;

    return processor->process (data);
}

juce::AudioBuffer<float> RawKit::play (int numFrames, std::vector<Vst::Event> events)
{
    HostOutput output (2, numFrames);
    EXPECT_EQ (process (output, numFrames, std::move (events)), kResultOk);
    EXPECT_TRUE (output.guardsAreUntouched());
    return output.getPlayed();
}

//==============================================================================
void RawKitTest::SetUp()
{
    // A fatal failure here returns before the factory is dereferenced, and gtest then skips the
    // test body.
    ASSERT_NE (module.getFactory(), nullptr) << module.getError();
    // kit is declared after module and so destroyed first, while the plug-in's code is still
    // loaded.
    kit = std::make_unique<RawKit> (*module.getFactory(), blockSize);
    ASSERT_TRUE (kit->isReady());
}
} // namespace quintarelo::test
