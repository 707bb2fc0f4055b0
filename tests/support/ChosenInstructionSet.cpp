// Linked into a test program, lets ctest run it on either instruction set of the processor
// (InstructionSetChoice.h). Without QUINTARELO_INSTRUCTION_SET every path takes the fastest this
// processor has, as it does in a host and in the renderer.

#include "InstructionSetChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class ChosenInstructionSet : public ::testing::Environment
{
public:
    void SetUp() override
    {
        using quintarelo::test::InstructionSetChoice;

        switch (quintarelo::test::takeChosenInstructionSet())
        {
            case InstructionSetChoice::none:
            case InstructionSetChoice::taken: return;
            case InstructionSetChoice::notOnThisProcessor: GTEST_SKIP() << "this processor has no AVX2";
            case InstructionSetChoice::notAName: FAIL() << "QUINTARELO_INSTRUCTION_SET is \"" << std::getenv ("QUINTARELO_INSTRUCTION_SET") << "\", not baseline or avx2";
        }
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new ChosenInstructionSet);
} // namespace
