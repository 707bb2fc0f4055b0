/*
 * Turns the QUINTARELO_INSTRUCTION_SET environment variable into a call of cpu::choose and reports
 * how that went; a wrong name returns before choose is called.
 */
#include "InstructionSetChoice.h"

#include "InstructionSets.h"

#include <cstdlib>
#include <string>

namespace quintarelo::test
{
InstructionSetChoice takeChosenInstructionSet()
{
    const auto* wanted = std::getenv ("QUINTARELO_INSTRUCTION_SET");

    if (wanted == nullptr)
        return InstructionSetChoice::none;

    const std::string name (wanted);

    // The match is exact: AVX2 in capitals is notAName.
    if (name != "baseline" && name != "avx2")
        return InstructionSetChoice::notAName;

    using quintarelo::cpu::InstructionSet;

    if (! quintarelo::cpu::choose (name == "avx2" ? InstructionSet::avx2 : InstructionSet::baseline))
        return InstructionSetChoice::notOnThisProcessor;

    return InstructionSetChoice::taken;
}
} // namespace quintarelo::test
