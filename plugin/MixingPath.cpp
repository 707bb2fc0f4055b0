#include "MixingPath.h"
#include "VoiceGroupMixing.h"

#include <atomic>

namespace
{
#if defined(__aarch64__)
// NEON is the only path: every aarch64 processor has it, and nothing wider is built.
constexpr VoiceGroupMixer avx2Mixer = nullptr;
#else
constexpr VoiceGroupMixer avx2Mixer = mixVoiceGroupAvx2;
#endif

VoiceGroupMixer mixerFor (VellamoroMixingPath path) noexcept
{
    return path == VellamoroMixingPath::avx2 ? avx2Mixer : mixVoiceGroupBaseline;
}

// Chosen when the library is loaded, so that the audio thread never meets a first-use guard; read
// once per block, atomic because any thread may play while another chooses.
std::atomic<VoiceGroupMixer> chosenMixer { mixerFor (fastestMixingPath()) };
} // namespace

void mixVoiceGroupBaseline (float* const* outputs, int numOutputs, VoiceGroup& group)
{
    mixGroup<FourLanes> (outputs, numOutputs, group);
}

#if defined(__aarch64__)
VellamoroMixingPath fastestMixingPath() noexcept
{
    return VellamoroMixingPath::baseline;
}
#else
VellamoroMixingPath fastestMixingPath() noexcept
{
    // Needed before the first query when called from the library's constructors, as above.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") ? VellamoroMixingPath::avx2 : VellamoroMixingPath::baseline;
}
#endif

bool useMixingPath (VellamoroMixingPath path) noexcept
{
    if (path == VellamoroMixingPath::avx2 && fastestMixingPath() != VellamoroMixingPath::avx2)
        return false;

    chosenMixer.store (mixerFor (path), std::memory_order_relaxed);
    return true;
}

VellamoroMixingPath currentMixingPath() noexcept
{
    return currentMixer() == avx2Mixer ? VellamoroMixingPath::avx2 : VellamoroMixingPath::baseline;
}

VoiceGroupMixer currentMixer() noexcept
{
    return chosenMixer.load (std::memory_order_relaxed);
}
