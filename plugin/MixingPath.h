#pragma once

#include "VoiceGroup.h"

// The instruction sets the voices can be mixed with. Every path gives the same bits: each sample
// is multiplied by its gain and rounded, then added, voice after voice in list order.
enum class VellamoroMixingPath
{
    baseline, // four frames at a time, on what every processor of the architecture has: SSE2 on x86-64, NEON on aarch64
    avx2      // eight frames at a time, on the x86-64 processors that have it
};

// The fastest path this processor has, chosen once.
VellamoroMixingPath fastestMixingPath() noexcept;

// The path every processor in this process mixes with from now on, so that in-process tests can
// run each path; false, and nothing changed, when this processor lacks it. The bundle exports
// nothing but its module entry points and resources, so hosts cannot reach this.
bool useMixingPath (VellamoroMixingPath path) noexcept;
VellamoroMixingPath currentMixingPath() noexcept;

// The group mixer of the current path, which the processor mixes each block with.
VoiceGroupMixer currentMixer() noexcept;

// The group mixers of each path this architecture has.
void mixVoiceGroupBaseline (float* const* outputs, int numOutputs, VoiceGroup& group);
#if ! defined(__aarch64__)
void mixVoiceGroupAvx2 (float* const* outputs, int numOutputs, VoiceGroup& group);
#endif
