// Plays scenario cases through the processor in-process, as JUCE's plug-in wrappers call it, on
// the instruction set QUINTARELO_INSTRUCTION_SET chooses, and writes what it played with the
// processor's voices after every block:
//   quintarelo_in_process_player OUTPUT CASE...

#include "BufferChecks.h"
#include "CasePlayer.h"
#include "InstructionSetChoice.h"
#include "ProcessorVoices.h"
#include "VellamoroAudioProcessor.h"

#include <iostream>

using namespace quintarelo::test;

namespace
{
// A value the processor must overwrite, not add to.
constexpr float heldOver = 0.25f;

PlayOutcome playInProcess (const ScenarioCase& c, PlayedBlocks& played)
{
    VellamoroAudioProcessor processor;
    processor.prepareToPlay (c.sampleRate, c.maxBlockSize());

    for (const auto& block : c.blocks())
    {
        juce::AudioBuffer<float> output (2, block.numFrames);

        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill (output.getWritePointer (channel), heldOver, block.numFrames);

        const auto sent = midiOf (block.messages);
        auto midi = sent;
        processor.processBlock (output, midi);
        EXPECT_TRUE (sameEvents (midi, sent)) << "the MIDI buffer does not leave as it came";

        const auto voices = modelVoicesOf (processor.getActiveVoices());

        if (! played.add (output, &voices))
            break;
    }

    return PlayOutcome::played();
}
} // namespace

int main (int argc, char** argv)
{
    if (const auto choice = takeChosenInstructionSet(); choice == InstructionSetChoice::notAName || choice == InstructionSetChoice::notOnThisProcessor)
    {
        std::cerr << "QUINTARELO_INSTRUCTION_SET names no instruction set of this processor\n";
        return 2;
    }

    return playCases (argc, argv, 1, "usage: quintarelo_in_process_player OUTPUT CASE...", playInProcess);
}
