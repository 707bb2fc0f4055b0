#pragma once

namespace quintarelo::cpu
{
// The instruction sets that the plug-in's mixer and the renderer's sample packing have paths for.
// Every path gives the same bits.
enum class InstructionSet
{
    baseline, // what every processor of the architecture has: SSE2 on x86-64, NEON on aarch64
    avx2      // on the x86-64 processors that have it
};

// Whether this processor has it; asked of the processor once, as the library loads.
bool has (InstructionSet set) noexcept;

// The instruction set every path takes: the fastest this processor has, unless choose() has
// chosen another. Read once per block, so it is an atomic that needs no first-use guard.
InstructionSet chosen() noexcept;

// Has every path in this process take the given instruction set from now on, so that in-process
// tests can run each; false, and nothing changed, when this processor lacks it. The bundle exports
// nothing but its module entry points and resources, so hosts cannot reach this.
bool choose (InstructionSet set) noexcept;
} // namespace quintarelo::cpu
