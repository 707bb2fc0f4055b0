#include "MixingPath.h"

#include "InstructionSets.h"
#include "VoiceGroupMixing.h"

void mixVoiceGroupBaseline (float* const* outputs, int numOutputs, VoiceGroup& group)
{
    mixGroup<FourLanes> (outputs, numOutputs, group);
}

VoiceGroupMixer currentMixer() noexcept
{
#if defined(__aarch64__)
    // NEON is the only path: every aarch64 processor has it, and nothing wider is built.
    return mixVoiceGroupBaseline;
#else
    return quintarelo::cpu::chosen() == quintarelo::cpu::InstructionSet::avx2 ? mixVoiceGroupAvx2 : mixVoiceGroupBaseline;
#endif
}
