// Linked into a test program, lets ctest run it on either instruction set of the processor, for
// the mixer and the sample packing alike: QUINTARELO_INSTRUCTION_SET=baseline or avx2. Without it
// every path takes the fastest this processor has, as it does in a host and in the renderer.

#include "InstructionSets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class ChosenInstructionSet : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const auto* wanted = std::getenv ("QUINTARELO_INSTRUCTION_SET");

        if (wanted == nullptr)
            return;

        const std::string name (wanted);
        ASSERT_TRUE (name == "baseline" || name == "avx2") << "QUINTARELO_INSTRUCTION_SET is \"" << name << "\", not baseline or avx2";

        using quintarelo::cpu::InstructionSet;

        if (! quintarelo::cpu::choose (name == "avx2" ? InstructionSet::avx2 : InstructionSet::baseline))
            GTEST_SKIP() << "this processor has no AVX2";
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new ChosenInstructionSet);
} // namespace
