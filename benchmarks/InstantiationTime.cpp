// One instance of the instrument in a process, made as a host makes it and played up to its first
// block, through either format, for timing whole processes against each other from outside:
//   quintarelo_instantiation_time lv2    the LV2 bundle through lilv: the world, the bundle's
//                                        turtle, instantiate, connect, activate, run
//   quintarelo_instantiation_time vst3   the VST 3 bundle through its raw factory: open the module,
//                                        create and initialise the component, set up, activate,
//                                        process
// It ends right after the block, without unloading anything, so that only the way in is timed.

#include "LilvInstrument.h"
#include "RawKit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

using namespace quintarelo::test;

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// Called while the instance still exists, so that no teardown is timed.
[[noreturn]] void endProcess (bool played)
{
    if (! played)
        std::cerr << "the first block played nothing\n";

    std::fflush (stdout);
    std::_Exit (played ? 0 : 1);
}

// Both play one note, whose first frames are never silent.
[[noreturn]] void playLv2()
{
    const LilvBundle bundle;
    const auto* plugin = bundle.getInstrument();

    if (plugin == nullptr)
    {
        std::cerr << "no plug-in " << QUINTARELO_LV2_URI << " in " << QUINTARELO_LV2_BUNDLE_PATH << "\n";
        endProcess (false);
    }

    LilvInstrument instrument (bundle, *plugin, sampleRate, blockSize);

    if (! instrument.isReady() || ! instrument.setInput ({ on (1, 38, 100) }))
    {
        std::cerr << instrument.getError() << "\n";
        endProcess (false);
    }

    instrument.run (blockSize);
    endProcess (instrument.getPlayed().getMagnitude (0, blockSize) > 0.0f);
}

[[noreturn]] void playVst3()
{
    quintarelo::vst3host::Vst3Module module (bundleModulePath);

    if (module.getFactory() == nullptr)
    {
        std::cerr << module.getError() << "\n";
        endProcess (false);
    }

    RawKit kit (*module.getFactory(), blockSize, sampleRate);
    endProcess (kit.isReady() && kit.play (blockSize, { noteOnAtMidiVelocity (0, 38, 100) }).getMagnitude (0, blockSize) > 0.0f);
}
} // namespace

int main (int argc, char** argv)
{
    const std::string format = argc == 2 ? argv[1] : "";

    if (format == "lv2")
        playLv2();

    if (format == "vst3")
        playVst3();

    std::cerr << "usage: quintarelo_instantiation_time lv2|vst3\n";
    return 2;
}
