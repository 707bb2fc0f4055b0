#pragma once

#include "DrumEngineModel.h"
#include "DrumVoice.h"

#include <vector>

namespace quintarelo::test
{
// The processor's voice list as the model lists its own, for the programs that run the processor
// in-process.
inline std::vector<DrumEngineModel::Voice> modelVoicesOf (const std::vector<DrumVoice>& voices)
{
    std::vector<DrumEngineModel::Voice> listed;

    for (const auto& voice : voices)
        listed.push_back ({ voice.position, voice.slot, voice.gain });

    return listed;
}
} // namespace quintarelo::test
