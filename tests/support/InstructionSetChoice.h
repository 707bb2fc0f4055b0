#pragma once

namespace quintarelo::test
{
enum class InstructionSetChoice
{
    none,               // QUINTARELO_INSTRUCTION_SET is not set: the fastest path this processor has
    taken,              // every path now takes the one it names
    notOnThisProcessor, // it names avx2 on a processor without
    notAName            // it names neither baseline nor avx2
};

// Lets a program that runs the processor in-process run on either instruction set, for the mixer
// and the sample packing alike: QUINTARELO_INSTRUCTION_SET=baseline or avx2, as ctest sets it.
InstructionSetChoice takeChosenInstructionSet();
} // namespace quintarelo::test
