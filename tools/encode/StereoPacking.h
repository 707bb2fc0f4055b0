#pragma once

// The paths a build packs with are its processor's: SSE2 and AVX2 on x86-64, NEON on aarch64,
// and one sample at a time on any other. A build can ask for that portable path alone
// (QUINTARELO_PORTABLE_PACKING_ONLY), as the tests do to check it here too.
#if defined(QUINTARELO_PORTABLE_PACKING_ONLY) || ! (defined(__x86_64__) || defined(__aarch64__))
#define QUINTARELO_PORTABLE_PACKING
#endif

#include "InstructionSets.h"

#include <vector>

namespace quintarelo::render
{
// The instruction set two channels of samples are packed into a WAV file's 16- or 24-bit samples
// with: the baseline (SSE2, NEON, or one sample at a time on any other processor, or in a build
// of the portable path alone) or AVX2. All give the same bytes.
using StereoPacking = cpu::InstructionSet;

// This build's packings, named, slowest first.
struct NamedStereoPacking
{
    StereoPacking packing;
    const char* name;
};

constexpr NamedStereoPacking stereoPackings[] = {
#if defined(QUINTARELO_PORTABLE_PACKING)
    { StereoPacking::baseline, "one sample at a time" },
#elif defined(__x86_64__)
    { StereoPacking::baseline, "SSE2" },
    { StereoPacking::avx2, "AVX2" },
#else
    { StereoPacking::baseline, "NEON" },
#endif
};

// The packing the renderer writes with: the instruction set chosen for every path (cpu::chosen()).
inline StereoPacking chosenStereoPacking() noexcept
{
    return cpu::chosen();
}

// The packings this processor has, slowest first.
inline std::vector<NamedStereoPacking> stereoPackingsHere()
{
    std::vector<NamedStereoPacking> here;

    for (const auto& path : stereoPackings)
        if (cpu::has (path.packing))
            here.push_back (path);

    return here;
}

#if ! defined(QUINTARELO_PORTABLE_PACKING) && defined(__x86_64__)
// Packs the frames of left and right, eight at a time, into the file's interleaved samples, and
// returns how many it packed: all but the last few when there are not eight of them, which are
// left to the caller. Stores run one 32-bit word past the packed samples.
int packStereoAvx2 (const float* left, const float* right, int numFrames, int bytesPerSample, char* destination) noexcept;
#endif
} // namespace quintarelo::render
