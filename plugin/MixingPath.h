#pragma once

#include "VoiceGroup.h"

// The group mixer of the instruction set every path takes (InstructionSets.h), which the
// processor mixes each block with. Every mixer gives the same bits: each sample is multiplied by
// its gain and rounded, then added, voice after voice in list order.
VoiceGroupMixer currentMixer() noexcept;

// The group mixers of each path this architecture has: four frames at a time on the baseline,
// eight on AVX2.
void mixVoiceGroupBaseline (float* const* outputs, int numOutputs, VoiceGroup& group);
#if ! defined(__aarch64__)
void mixVoiceGroupAvx2 (float* const* outputs, int numOutputs, VoiceGroup& group);
#endif
