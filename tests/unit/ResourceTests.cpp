// The embedded drum samples: the lookup functions, the exported tables, and the bytes of
// every WAV file, read straight from the RIFF layout.

#include "BinaryData.h"
#include "WavLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace quintarelo::test;

namespace
{
// What is expected of one embedded file. The figures are written out here, not taken from the
// generated header, so a changed file shows up as a failure.
struct Resource
{
    const char* name;
    const char* fileName;
    const char* const* data; // the exported pointer variable
    // The whole file, headers included: for the bass, 44 + 4 * 14713 = 58896.
    int bytes;
    std::uint32_t sampleRate;
    std::uint32_t frames;
    double peakDecibels; // where the one gain for the whole kit puts the file's peak
};

// In table order, which is not the slot order.
const Resource resources[] = {
    // clang-format off
    { "bass_wav",       "bass.wav",        &BinaryData::bass_wav,       58896,  44100, 14713, -6.17 },
    { "clap_wav",       "clap.wav",        &BinaryData::clap_wav,       48208,  48000, 12041, -2.00 },
    { "crash_wav",      "crash.wav",       &BinaryData::crash_wav,      320522, 44100, 80111, -8.23 },
    { "floortom_wav",   "floor-tom.wav",   &BinaryData::floortom_wav,   88408,  44100, 22091, -4.19 },
    { "hihat_wav",      "hihat.wav",       &BinaryData::hihat_wav,      58352,  44100, 14577, -13.15 },
    { "hihatfoot_wav",  "hihat-foot.wav",  &BinaryData::hihatfoot_wav,  56004,  44100, 13990, -12.77 },
    { "hihatopen_wav",  "hihat-open.wav",  &BinaryData::hihatopen_wav,  88252,  44100, 22052, -13.10 },
    { "ride_wav",       "ride.wav",        &BinaryData::ride_wav,       162256, 44100, 40553, -10.48 },
    { "sharedrum_wav",  "share-drum.wav",  &BinaryData::sharedrum_wav,  58848,  44100, 14701, -2.08 },
    { "sharestick_wav", "share-stick.wav", &BinaryData::sharestick_wav, 59240,  44100, 14799, -5.76 },
    { "tom1_wav",       "tom1.wav",        &BinaryData::tom1_wav,       88544,  44100, 22125, -2.81 },
    { "tom2_wav",       "tom2.wav",        &BinaryData::tom2_wav,       88196,  44100, 22038, -2.78 },
    // clang-format on
};

// Each TEST_P below runs once for every row of resources.
class EmbeddedResource : public ::testing::TestWithParam<Resource>
{};

// Uses the resource name because test names may hold only letters, digits and underscores, which
// rules out "floor-tom.wav".
std::string resourceTestName (const ::testing::TestParamInfo<Resource>& info) { return info.param.name; }
// GoogleTest finds this by the argument's namespace, so it has to stay beside Resource; without it
// a failure would print the struct's raw bytes.
void PrintTo (const Resource& r, std::ostream* os) { *os << r.name; }
} // namespace

TEST_P (EmbeddedResource, IsFoundByNameWithItsSizeAndFileName)
{
    const auto& r = GetParam();
    // Starts at a value no resource has, so the lookup must have written the size.
    int size = -1;
    auto* data = BinaryData::getNamedResource (r.name, size);

    EXPECT_EQ (size, r.bytes);
    ASSERT_NE (data, nullptr);
    // The same address, not just equal bytes: the lookup hands out the exported array itself.
    EXPECT_EQ (data, *r.data);
    EXPECT_EQ (std::memcmp (data, "RIFF", 4), 0);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.fileName);
}

TEST_P (EmbeddedResource, IsCanonicalSixteenBitStereoPcm)
{
    const auto& r = GetParam();
    const auto layout = readWavLayout (*r.data, (size_t) r.bytes);
    const bool isCrash = std::strcmp (r.name, "crash_wav") == 0;

    ASSERT_TRUE (layout.wellFormed);
    EXPECT_EQ (layout.riffId, "RIFF");
    // The RIFF size leaves out its own eight bytes of id and size, so the bass has 58896 - 8 =
    // 58888.
    EXPECT_EQ (layout.riffSize, (std::uint32_t) r.bytes - 8);
    EXPECT_EQ (layout.formType, "WAVE");

    // Fatal, since chunks are picked by position below. The crash alone has a third chunk, between
    // the format and the data.
    ASSERT_EQ (layout.chunks.size(), isCrash ? 3u : 2u);
    const auto& fmt = layout.chunks.front();
    const auto& data = layout.chunks.back();

    EXPECT_EQ (fmt.id, "fmt ");
    ASSERT_EQ (fmt.size, 16u);
    // The 12 bytes of the RIFF header and the 8 of the chunk's own: offsets point at a chunk's
    // contents, not at its id.
    EXPECT_EQ (fmt.offset, 20u);
    EXPECT_EQ (readLittleEndian16 (*r.data, fmt.offset + 0), 1); // integer PCM
    EXPECT_EQ (readLittleEndian16 (*r.data, fmt.offset + 2), 2); // channels
    EXPECT_EQ (readLittleEndian32 (*r.data, fmt.offset + 4), r.sampleRate);
    // Bytes per second, at four bytes a frame: 176400 for 44.1 kHz.
    EXPECT_EQ (readLittleEndian32 (*r.data, fmt.offset + 8), 4 * r.sampleRate);
    EXPECT_EQ (readLittleEndian16 (*r.data, fmt.offset + 12), 4);  // block alignment
    EXPECT_EQ (readLittleEndian16 (*r.data, fmt.offset + 14), 16); // bits per sample

    if (isCrash)
    {
        const auto& list = layout.chunks[1];
        EXPECT_EQ (list.id, "LIST");
        EXPECT_EQ (list.size, 26u);
        EXPECT_EQ (std::string (*r.data + list.offset, 4), "INFO");
    }

    EXPECT_EQ (data.id, "data");
    // Two channels of two bytes make four bytes a frame, so the bass has 4 * 14713 = 58852.
    EXPECT_EQ (data.size, 4 * r.frames);
}

// Every drum keeps the level the sound font gives it against the others, the loudest leaves
// headroom for stacked hits, and no sample clicks where it is cut.
TEST_P (EmbeddedResource, PeaksAtItsLevelInTheKitAndEndsSilent)
{
    const auto& r = GetParam();
    const auto layout = readWavLayout (*r.data, (size_t) r.bytes);
    ASSERT_TRUE (layout.wellFormed);
    const auto& data = layout.chunks.back();
    ASSERT_EQ (data.id, "data");

    int peak = 0;

    // Steps over single samples, so the peak is the larger of both channels. Each is widened to
    // int before abs, which lets -32768 become 32768.
    for (size_t i = 0; i < data.size; i += 2)
        peak = std::max (peak, std::abs ((int) (std::int16_t) readLittleEndian16 (*r.data, data.offset + i)));

    // Relative to full scale: a peak of 16384 would give about -6.02. Dividing by a double keeps
    // the ratio from being cut to 0.
    const double peakDecibels = 20.0 * std::log10 (peak / 32768.0);
    EXPECT_NEAR (peakDecibels, r.peakDecibels, 0.01);
    // The last four bytes are one stereo frame, so one read covers both channels.
    EXPECT_EQ (readLittleEndian32 (*r.data, data.offset + data.size - 4), 0u) << "last frame";
}

INSTANTIATE_TEST_SUITE_P (Kit, EmbeddedResource, ::testing::ValuesIn (resources), resourceTestName);

TEST (ResourceTables, ListNamesAndFileNamesInTableOrder)
{
    // Fatal, because the loop runs to the library's count and indexes resources with it.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (resources));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], resources[i].name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], resources[i].fileName);
    }
}
