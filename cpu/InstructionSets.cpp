#include "InstructionSets.h"

#include <atomic>

namespace quintarelo::cpu
{
namespace
{
#if defined(__x86_64__)
bool processorHasAvx2() noexcept
{
    // Needed before the first query when called from the library's constructors, as below.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
}
#else
// Nothing wider than the baseline is built for another architecture.
constexpr bool processorHasAvx2() noexcept { return false; }
#endif

const bool hasAvx2 = processorHasAvx2();

// Chosen when the library is loaded, so that the audio thread never meets a first-use guard;
// atomic because any thread may play while another chooses.
std::atomic<InstructionSet> current { hasAvx2 ? InstructionSet::avx2 : InstructionSet::baseline };
} // namespace

bool has (InstructionSet set) noexcept
{
    return set == InstructionSet::baseline || hasAvx2;
}

InstructionSet chosen() noexcept
{
    return current.load (std::memory_order_relaxed);
}

bool choose (InstructionSet set) noexcept
{
    if (! has (set))
        return false;

    current.store (set, std::memory_order_relaxed);
    return true;
}
} // namespace quintarelo::cpu
