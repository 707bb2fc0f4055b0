#pragma once

#include "DrumEngineModel.h"
#include "VellamoroAudioProcessor.h"

namespace quintarelo::fuzz
{
// A fresh processor and the frame-by-frame model, taken through the same steps. After every step
// it checks that the processor still plays what the model plays and holds the voices the model
// holds; on the first difference it says what differs and aborts, which the fuzzer reports as a
// crash with the input that caused it.
class ModelledProcessor
{
public:
    ModelledProcessor();

    // The output channels start filled with NaN, as a host's stale buffer might be, so that a
    // frame the processor leaves unwritten is caught; past the block's end they are poisoned.
    void process (int numFrames, int numChannels, juce::MidiBuffer& midi);

    void prepare (double sampleRate, int maximumBlockSize);
    void release();
    void setState (const void* data, int size);

    size_t getNumVoices() const noexcept { return processor.getActiveVoices().size(); }

private:
    void checkVoices (const char* step) const;

    VellamoroAudioProcessor processor;

    // Before the first prepare and after a release the processor has no samples: its note-ons
    // start nothing, as they do in a model with no kit. The model with the kit is made once for
    // all inputs, as copying the kit for each took longer than most inputs do.
    test::DrumEngineModel unprepared;
    test::DrumEngineModel& prepared;
    test::DrumEngineModel* model = &unprepared;
};
} // namespace quintarelo::fuzz
