// Writes the fuzzer's seed corpus, one small input for each path worth reaching, into the folder
// given as its argument: quintarelo_fuzz_seed_writer tests/fuzz/corpus
//
// With --bounds it writes instead the inputs that take the fuzzer to each bound on the work of one
// input, which the fuzz benchmark times: quintarelo_fuzz_seed_writer --bounds FOLDER

#include "FuzzSteps.h"

#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <vector>

using namespace quintarelo::fuzz;

namespace
{
// One MIDI event of a block step: its offset and raw bytes.
struct Event
{
    int offset;
    std::vector<std::uint8_t> bytes;
};

// The steps of one input, encoded as the fuzzer reads them.
class Seed
{
public:
    Seed& block (int numFrames, int numChannels, const std::vector<Event>& events = {})
    {
        kind (StepKind::block);
        uint16 (numFrames);
        byte (numChannels);
        byte ((int) events.size());

        for (const auto& event : events)
        {
            uint16 (event.offset);
            uint16 ((int) event.bytes.size());
            bytes.insert (bytes.end(), event.bytes.begin(), event.bytes.end());
        }

        return *this;
    }

    Seed& burst (int numFrames, int numChannels, int notes, int status, int note, int noteStep, int velocity)
    {
        kind (StepKind::burst);
        uint16 (numFrames);
        byte (numChannels);
        uint16 (notes);

        for (int field : { status, note, noteStep, velocity })
            byte (field);

        return *this;
    }

    Seed& prepare (int rateIndex = 0, int largestBlock = 512)
    {
        kind (StepKind::prepare);
        byte (rateIndex);
        uint16 (largestBlock);
        return *this;
    }

    Seed& release()
    {
        kind (StepKind::release);
        return *this;
    }

    Seed& state (const std::vector<std::uint8_t>& data)
    {
        kind (StepKind::state);
        uint16 ((int) data.size());
        bytes.insert (bytes.end(), data.begin(), data.end());
        return *this;
    }

    bool writeTo (const std::string& path) const
    {
        std::ofstream file (path, std::ios::binary);
        file.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
        return file.good();
    }

private:
    void kind (StepKind k) { byte ((int) k); }
    void byte (int value) { bytes.push_back ((std::uint8_t) value); }
    void uint16 (int value)
    {
        byte (value & 0xff);
        byte ((value >> 8) & 0xff);
    }

    std::vector<std::uint8_t> bytes;
};

Event noteOn (int channel, int note, int velocity, int offset = 0)
{
    return { offset, { (std::uint8_t) (0x90 | channel), (std::uint8_t) note, (std::uint8_t) velocity } };
}

std::vector<std::uint8_t> sysEx (int payloadBytes)
{
    std::vector<std::uint8_t> message { 0xf0 };
    for (int i = 0; i < payloadBytes; ++i)
        message.push_back ((std::uint8_t) (i & 0x7f));
    message.push_back (0xf7);
    return message;
}

using NamedSeeds = std::vector<std::pair<std::string, Seed>>;

NamedSeeds seedCorpus()
{
    return {
        // Every pitch class, loud and soft, velocity 0 and a note-off, then blocks that carry the
        // voices on to their ends.
        // clang-format off
        { "stereo-notes", Seed().prepare()
                              .block (512, 2, { noteOn (0, 36, 127), noteOn (9, 38, 64, 100), noteOn (15, 49, 1, 511),
                                                noteOn (3, 42, 0), { 10, { 0x80, 36, 64 } }, noteOn (1, 127, 100) })
                              .block (4096, 2)
                              .block (8192, 2, { noteOn (0, 36, 127), noteOn (0, 36, 127) })
                              .block (8192, 2) },

        // A voice whose last frame is a block's last: the bass (14 713 frames) over 8192 + 6521
        // frames, kept to the next block and removed at its first frame.
        { "voice-ends-with-block", Seed().prepare().block (8192, 2, { noteOn (0, 36, 127) }).block (6521, 2).block (1, 2).block (64, 2) },

        // Thousands of note-ons in one short block, on every channel, then the same at velocity 0.
        { "burst", Seed().prepare().burst (64, 2, 3000, 0x90, 36, 5, 100).block (128, 2).burst (32, 2, 4096, 0x9f, 0, 1, 0) },

        // No output, one channel, more than two, and blocks without frames.
        { "odd-channels", Seed().prepare()
                              .block (256, 0, { noteOn (0, 40, 90) })
                              .block (256, 1, { noteOn (0, 41, 90) })
                              .block (0, 2, { noteOn (0, 42, 90) })
                              .block (333, 3)
                              .block (1024, 8, { noteOn (5, 43, 127) })
                              .block (0, 0) },

        // A prepare while voices sound keeps them; a release silences them and the kit; the next
        // prepare starts afresh.
        { "release-prepare", Seed().prepare (1, 256)
                                 .block (256, 2, { noteOn (0, 37, 120) })
                                 .prepare (2, 1024)
                                 .block (256, 2)
                                 .release()
                                 .block (256, 2, { noteOn (0, 38, 120) })
                                 .prepare (3, 64)
                                 .block (64, 2, { noteOn (0, 39, 120) })
                                 .release()
                                 .release() },

        // State data of any kind, before and after a prepare, and a note-on after it.
        { "state-bytes", Seed().state ({})
                             .state ({ 'V', 'C', '2', '!', 0xff, 0x00, 0x10, 0x7f })
                             .prepare()
                             .state (std::vector<std::uint8_t> (300, 0xaa))
                             .block (128, 2, { noteOn (0, 45, 99) }) },

        // Blocks before any prepare: note-ons there find no samples and start nothing.
        { "before-prepare", Seed().block (512, 2, { noteOn (0, 36, 127) })
                                .burst (16, 1, 100, 0x90, 0, 1, 127)
                                .prepare()
                                .block (512, 2, { noteOn (0, 36, 127) }) },

        // MIDI that is not a plain note-on: short and truncated messages, running-status data bytes
        // with no status, SysEx short and long, meta events, system real-time.
        { "raw-midi", Seed().prepare()
                          .block (256, 2, { { 0, { 0x90 } }, { 1, { 0x90, 60 } }, { 2, { 60, 100 } },
                                            { 3, { 0x99, 38, 100, 40, 100, 42, 100 } }, { 4, sysEx (3) },
                                            { 5, sysEx (900) }, { 6, { 0xf0, 1, 2, 3 } }, { 7, { 0xff, 0x51, 0x03, 7, 0xa1, 0x20 } },
                                            { 8, { 0xff, 0xff, 0xff, 0xff, 0x7f } }, { 9, { 0xf8 } }, { 10, { 0xe0, 0, 0x40 } },
                                            { 11, { 0xb0, 7, 100 } }, { -5, { 0x92, 50, 77 } }, { 30000, { 0x9a, 51, 0x80 } } })
                          .block (256, 2) },
    };
    // clang-format on
}

// Each runs until the fuzzer ends it at one of the bounds on an input's work (FuzzSteps.h).
NamedSeeds inputsAtTheBounds()
{
    Seed silent, fewVoices, manyVoices, bursts;
    silent.prepare();
    fewVoices.prepare();
    manyVoices.prepare().burst (64, 2, maxBurstNotes, 0x90, 36, 1, 127);
    bursts.prepare();

    for (int block = 0; block < maxBlocks; ++block)
    {
        silent.block (maxFrames, maxChannels);
        fewVoices.block (maxFrames, 2, { noteOn (0, 37, 127) });
        manyVoices.block (64, 2);
        bursts.burst (0, 2, maxBurstNotes, 0x90, 36, 1, 127);
    }

    return {
        // The most blocks, each of the most frames and channels, with nothing sounding.
        { "silent-blocks", silent },
        // The most voice-frames, in the longest blocks, each starting a crash, the longest drum:
        // about ten sound at once.
        { "few-voices", fewVoices },
        // The same bound in short blocks, after a burst of the most notes a burst holds.
        { "many-voices", manyVoices },
        // Blocks without frames, each a burst of the most notes a burst holds: the most events,
        // and voices that pile up without playing.
        { "bursts", bursts },
    };
}
} // namespace

int main (int argc, char** argv)
{
    const bool bounds = argc == 3 && std::string (argv[1]) == "--bounds";

    if (argc != 2 && ! bounds)
    {
        std::cerr << "usage: quintarelo_fuzz_seed_writer [--bounds] FOLDER\n";
        return 2;
    }

    const std::string folder = argv[argc - 1];

    for (const auto& [name, seed] : bounds ? inputsAtTheBounds() : seedCorpus())
    {
        const auto path = folder + "/" + name;

        if (! seed.writeTo (path))
        {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
    }

    return 0;
}
