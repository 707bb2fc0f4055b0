// The bundle read through nothing but the VST 3 interfaces: the factory a host lists plug-ins
// from, and the buses, state and processing of the component it creates. The scenario tests
// (tests/scenarios) play every MIDI scenario through these interfaces.

#include "HostedKit.h"
#include "RawKit.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
using ClassId = std::array<unsigned char, 16>;

// Each 32-bit word of an ID is stored most significant byte first.
struct ExpectedClass
{
    const char* category;
    ClassId cid;
};

const ExpectedClass processorClass { "Audio Module Class",
                                     { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB, 0x4A, 0x75, 0x63, 0x65, 0x63, 0x52, 0x77, 0x50 } };
const ExpectedClass controllerClass { "Component Controller Class",
                                      { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x4A, 0x75, 0x63, 0x65, 0x63, 0x52, 0x77, 0x50 } };

ClassId classIdOf (const TUID cid)
{
    ClassId id;
    std::memcpy (id.data(), cid, id.size());
    return id;
}

std::string hexOf (const ClassId& id)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;

    for (size_t i = 0; i < id.size(); ++i)
    {
        text += digits[id[i] >> 4];
        text += digits[id[i] & 15];

        if (i % 4 == 3 && i + 1 < id.size())
            text += ' ';
    }

    return text;
}

class RawFactory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (module.getFactory(), nullptr) << module.getError();
        // Hosts that find no entry or exit function refuse the module.
        ASSERT_TRUE (module.hasEntryAndExit());
        ASSERT_EQ (module.getFactory()->queryInterface (IPluginFactory2_iid, (void**) &factory), kResultOk);
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        if (factory != nullptr)
            factory->release();
    }

    // The index of the one class in the given category, or -1.
    int32 findClass (const char* category)
    {
        int32 found = -1;

        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};

            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
            {
                EXPECT_EQ (found, -1) << "more than one class of category " << category;
                found = i;
            }
        }

        return found;
    }

    quintarelo::vst3host::Vst3Module module { bundleModulePath };
    IPluginFactory2* factory = nullptr;
};

// The processor component, created and initialised the way a host does before asking about buses.
class RawComponent : public RawFactory
{
protected:
    void SetUp() override
    {
        RawFactory::SetUp();

        if (HasFatalFailure())
            return;

        created = std::make_unique<InitialisedComponent> (*factory);
        ASSERT_TRUE (created->isReady());
        component = &created->get();
    }

    void TearDown() override
    {
        created.reset();
        RawFactory::TearDown();
    }

    std::unique_ptr<InitialisedComponent> created;
    Vst::IComponent* component = nullptr;
};

// The component and its edit controller, connected the way a host connects them before it asks
// the controller for a view.
class RawController : public RawComponent
{
protected:
    void SetUp() override
    {
        RawComponent::SetUp();

        if (HasFatalFailure())
            return;

        TUID cid {};
        ASSERT_EQ (component->getControllerClassId (cid), kResultOk);
        ASSERT_EQ (factory->createInstance (cid, Vst::IEditController_iid, (void**) &controller), kResultOk);
        ASSERT_NE (controller, nullptr);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);
        controllerInitialised = true;

        ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint_iid, (void**) &componentPoint), kResultOk);
        ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint_iid, (void**) &controllerPoint), kResultOk);
        ASSERT_EQ (componentPoint->connect (controllerPoint), kResultOk);
        ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);
        connected = true;
    }

    void TearDown() override
    {
        if (connected)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        if (controllerInitialised)
        {
            EXPECT_EQ (controller->terminate(), kResultOk);
        }

        if (controller != nullptr)
            controller->release();

        RawComponent::TearDown();
    }

    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool controllerInitialised = false, connected = false;
};
} // namespace

//==============================================================================
TEST_F (RawFactory, NamesTheVendorAndAllowsUnicode)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Quorvek");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16); // kUnicode and nothing else
}

TEST_F (RawFactory, ListsTheProcessorAndItsControllerAsDrumInstruments)
{
    ASSERT_EQ (factory->countClasses(), 2);

    for (const auto& expected : { processorClass, controllerClass })
    {
        SCOPED_TRACE (expected.category);
        const auto index = findClass (expected.category);
        ASSERT_GE (index, 0) << "no class of this category";

        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (index, &info), kResultOk);
        EXPECT_EQ (hexOf (classIdOf (info.cid)), hexOf (expected.cid));
        EXPECT_EQ (info.cardinality, 0x7FFFFFFF); // kManyInstances
        EXPECT_STREQ (info.name, "Quintarelo");

        PClassInfo2 info2 {};
        ASSERT_EQ (factory->getClassInfo2 (index, &info2), kResultOk);
        EXPECT_EQ (hexOf (classIdOf (info2.cid)), hexOf (expected.cid));
        EXPECT_EQ (info2.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "Quintarelo");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Instrument|Drum");
        EXPECT_STREQ (info2.vendor, "Quorvek");
        EXPECT_STREQ (info2.version, "1.0.0");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.2");
    }
}

//==============================================================================
TEST_F (RawComponent, NamesItsControllerClass)
{
    TUID cid {};
    ASSERT_EQ (component->getControllerClassId (cid), kResultOk);
    EXPECT_EQ (hexOf (classIdOf (cid)), hexOf (controllerClass.cid));
}

TEST_F (RawComponent, HasOneStereoOutputAndOneMidiInputOnly)
{
    const struct
    {
        const char* what;
        Vst::MediaType type;
        Vst::BusDirection direction;
        int32 count;
        const char* name;
        int32 channels;
    } buses[] = {
        { "audio input", Vst::kAudio, Vst::kInput, 0, nullptr, 0 },
        { "audio output", Vst::kAudio, Vst::kOutput, 1, "Output", 2 },
        { "event input", Vst::kEvent, Vst::kInput, 1, "MIDI Input", 16 },
        { "event output", Vst::kEvent, Vst::kOutput, 0, nullptr, 0 },
    };

    for (const auto& bus : buses)
    {
        SCOPED_TRACE (bus.what);
        ASSERT_EQ (component->getBusCount (bus.type, bus.direction), bus.count);

        if (bus.count == 0)
            continue;

        Vst::BusInfo info {};
        ASSERT_EQ (component->getBusInfo (bus.type, bus.direction, 0, info), kResultOk);
        EXPECT_EQ (info.mediaType, bus.type);
        EXPECT_EQ (info.direction, bus.direction);
        EXPECT_EQ (toAscii (info.name), bus.name);
        EXPECT_EQ (info.channelCount, bus.channels);
        EXPECT_EQ (info.busType, Vst::kMain);
        EXPECT_EQ (info.flags, (uint32) Vst::BusInfo::kDefaultActive);

        Vst::BusInfo beyond {};
        EXPECT_NE (component->getBusInfo (bus.type, bus.direction, bus.count, beyond), kResultOk);
    }
}

TEST_F (RawComponent, ArrangesItsOutputAsLeftAndRight)
{
    Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IAudioProcessor_iid, (void**) &processor), kResultOk);

    Vst::SpeakerArrangement arrangement = 0;
    EXPECT_EQ (processor->getBusArrangement (Vst::kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);

    processor->release();
}

// JUCE appends its own data to whatever the plug-in saves: an 8-byte zero, its private
// data, that data's size as 8 bytes and a 15-byte tag. Anything before the zero is the plug-in's.
TEST_F (RawComponent, SavesNoStateOfItsOwn)
{
    quintarelo::vst3host::ChunkStream chunk;
    ASSERT_EQ (component->getState (&chunk), kResultOk);

    static const char tag[] = "JUCEPrivateData";
    const size_t tagSize = sizeof (tag) - 1;
    const auto& bytes = chunk.bytes;
    ASSERT_GE (bytes.size(), 16 + tagSize);

    EXPECT_EQ (std::memcmp (bytes.data() + bytes.size() - tagSize, tag, tagSize), 0);

    std::int64_t privateSize = 0;
    std::memcpy (&privateSize, bytes.data() + bytes.size() - tagSize - 8, 8); // little-endian, as written
    ASSERT_GE (privateSize, 0);

    const auto juceFramingSize = 8 + (size_t) privateSize + 8 + tagSize;
    ASSERT_LE (juceFramingSize, bytes.size());
    EXPECT_EQ (bytes.size() - juceFramingSize, 0u) << "bytes saved by the plug-in itself";

    const unsigned char zeros[8] {};
    EXPECT_EQ (std::memcmp (bytes.data(), zeros, 8), 0);
}

// What a host reads once it has set the processor up for a rate and a block size: no latency to
// make up for, no tail to play on after the last note, and 32-bit samples only.
using RawProcessing = RawKitTest;

TEST_F (RawProcessing, HasNoLatencyNoTailAndOnlyThirtyTwoBitSamples)
{
    auto& processor = kit->getProcessor();

    EXPECT_EQ (processor.getLatencySamples(), 0u);
    EXPECT_EQ (processor.getTailSamples(), Vst::kNoTail);
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor.canProcessSampleSize (Vst::kSample64), kResultFalse);
}

//==============================================================================
// A host need not send velocities of exactly n / 127: JUCE rounds to the nearest MIDI
// velocity, which is what the plug-in plays.
using RawVelocity = RawKitTest;

TEST_F (RawVelocity, FractionsOfFullScalePlayAtTheNearestMidiVelocity)
{
    DrumEngineModel model (decodeKit());
    const auto played = kit->play (blockSize, { noteOn (0, 38, 0.5f), noteOn (1, 38, 0.5f), noteOn (2, 47, 0.75f, 9) });
    EXPECT_TRUE (sameBits (played, playModel (model, { blockSize, { on (1, 38, 64), on (2, 38, 64), on (3, 47, 95) } })));
}

//==============================================================================
// What a host reads from the view before it opens a window for it.
TEST_F (RawController, OffersOneFixedEditorViewOfFourHundredByThreeHundredForX11)
{
    auto* view = controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);

    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ (view->canResize(), kResultFalse);

    ViewRect size {};
    EXPECT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), 400);
    EXPECT_EQ (size.getHeight(), 300);

    view->release();

    EXPECT_EQ (controller->createView ("settings"), nullptr) << "a view of a kind the plug-in does not have";
}

// The plug-in has no parameters and one program without a name. All a host lists besides is
// JUCE's: its bypass switch and a parameter for every MIDI controller of every channel.
TEST_F (RawController, ListsOneUnnamedProgramAndNoParametersButJucesOwn)
{
    constexpr int32 midiControllerParameters = 16 * Vst::kCountCtrlNumber;
    ASSERT_EQ (controller->getParameterCount(), 1 + midiControllerParameters);
    int bypassSwitches = 0, midiControllers = 0;

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        const auto title = toAscii (info.title);

        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            ++bypassSwitches;
        else if (title.rfind ("MIDI CC ", 0) == 0)
            ++midiControllers;
        else
            ADD_FAILURE() << "a parameter of the plug-in's own: " << title;
    }

    EXPECT_EQ (bypassSwitches, 1);
    EXPECT_EQ (midiControllers, midiControllerParameters);

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ (controller->queryInterface (Vst::IUnitInfo_iid, (void**) &units), kResultOk);
    EXPECT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo programs {};
    EXPECT_EQ (units->getProgramListInfo (0, programs), kResultTrue);
    EXPECT_EQ (programs.programCount, 1);

    Vst::String128 name {};
    EXPECT_EQ (units->getProgramName (programs.id, 0, name), kResultTrue);
    EXPECT_EQ (toAscii (name), "");

    units->release();
}
