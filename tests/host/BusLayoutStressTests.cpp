// Every block size from 0 to the prepared maximum, with the output bus arranged the ways a host
// may arrange it through the VST 3 bus calls: switched off, one channel, two, eight. Whatever the
// layout, the drums go to channels 0 and 1 where they exist, the other channels stay silent, and
// nothing is written past the channels and frames the host handed over.

#include "HostedKit.h"
#include "RawKit.h"

#include <gtest/gtest.h>

using namespace quintarelo::test;
using namespace Steinberg;

namespace
{
struct OutputLayout
{
    const char* name;
    bool active;
    Vst::SpeakerArrangement arrangement; // 0 leaves the bus as it is
    int hostChannels;
    bool passBus = true;
    bool heard = true; // false where the wrapper refuses the host's buffers and hands back silence
};

void PrintTo (const OutputLayout& layout, std::ostream* os) { *os << layout.name; }

const OutputLayout layouts[] = {
    { "Disabled", false, 0, 0, false },
    { "DisabledWithAnEmptyBus", false, 0, 0 },
    { "Mono", true, Vst::SpeakerArr::kMono, 1 },
    { "Stereo", true, Vst::SpeakerArr::kStereo, 2 },
    { "EightChannels", true, Vst::SpeakerArr::k71Music, 8 },
    { "StereoHandedOneChannel", true, Vst::SpeakerArr::kStereo, 1, true, false },
    { "MonoHandedTwoChannels", true, Vst::SpeakerArr::kMono, 2, true, false },
};

// A note in every fifth block, the zero-frame ones included, on drums long and short.
std::vector<TimedMessage> notesFor (int numFrames)
{
    if (numFrames % 5 != 0)
        return {};

    return { on (1 + numFrames % 16, 36 + numFrames % 24, 40 + numFrames % 88, numFrames / 2) };
}

class BusLayoutStress : public RawKitTest, public ::testing::WithParamInterface<OutputLayout>
{
};
} // namespace

TEST_P (BusLayoutStress, EveryBlockSizePlaysIntoTheChannelsThatExist)
{
    const auto& layout = GetParam();
    kit->deactivate();

    if (layout.arrangement != 0)
    {
        auto arrangement = layout.arrangement;
        ASSERT_EQ (kit->getProcessor().setBusArrangements (nullptr, 0, &arrangement, 1), kResultTrue);

        Vst::SpeakerArrangement current = 0;
        ASSERT_EQ (kit->getProcessor().getBusArrangement (Vst::kOutput, 0, current), kResultTrue);
        ASSERT_EQ (current, layout.arrangement);
    }

    ASSERT_EQ (kit->getComponent().activateBus (Vst::kAudio, Vst::kOutput, 0, layout.active), kResultTrue);
    kit->activate();

    DrumEngineModel model (decodeKit());
    const int modelChannels = layout.heard ? std::min (layout.hostChannels, 2) : 0;
    int soundingBlocks = 0;

    for (int numFrames = 0; numFrames <= blockSize; ++numFrames)
    {
        SCOPED_TRACE (std::to_string (numFrames) + " frames");
        const Block block { numFrames, notesFor (numFrames) };
        HostOutput output (layout.hostChannels, numFrames, layout.passBus);
        ASSERT_EQ (kit->process (output, numFrames, eventsOf (block.messages)), kResultTrue);
        ASSERT_TRUE (output.guardsAreUntouched());

        auto expected = playModel (model, block);
        auto played = output.getPlayed();

        for (int channel = 0; channel < modelChannels; ++channel)
        {
            const juce::AudioBuffer<float> playedChannel (played.getArrayOfWritePointers() + channel, 1, numFrames);
            const juce::AudioBuffer<float> expectedChannel (expected.getArrayOfWritePointers() + channel, 1, numFrames);
            ASSERT_TRUE (sameBits (playedChannel, expectedChannel)) << "channel " << channel;
        }

        ASSERT_TRUE (isSilent (played, modelChannels));
        soundingBlocks += modelChannels > 0 && ! isSilent (played) ? 1 : 0;
    }

    if (modelChannels > 0)
    {
        EXPECT_GT (soundingBlocks, blockSize / 2);
    }
}

INSTANTIATE_TEST_SUITE_P (Layouts, BusLayoutStress, ::testing::ValuesIn (layouts), [] (const auto& test) { return std::string (test.param.name); });
