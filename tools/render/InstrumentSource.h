#pragma once

#include "FileArgument.h"
#include "Vst3Instrument.h"

#include <future>

namespace quintarelo::render
{
// Opens the bundle on a thread of its own as soon as it is made, and makes the first instance
// there too, while the caller reads its MIDI file and opens its outputs: the plug-in's start-up,
// the message thread it starts included, then costs the caller only what is left of it.
class InstrumentSource
{
public:
    InstrumentSource (const FileArgument& bundle, double sampleRate, int blockSize);

    // Waits for the opening to end.
    ~InstrumentSource();

    // Throws the RenderFailure that opening the bundle met, if any: naming the bundle, for one
    // that is not a bundle, holds no instrument or will not load.
    void waitUntilOpen();

    // The bundle's instrument as Vst3Bundle names it; throws as waitUntilOpen does.
    juce::String instrumentIdentity();

    // A fresh instance, the first one made in advance; throws a RenderFailure naming the bundle
    // when the plug-in will not make one. Any thread may call it.
    std::unique_ptr<vst3host::Vst3Instrument> create();

    // Takes back an instance whose render is done, to end it with the source. A plug-in
    // built on JUCE stops its message thread when its last instance goes and starts it again with the
    // next, so ending them all at the end pays for that once. Any thread may call it.
    void retire (std::unique_ptr<vst3host::Vst3Instrument> instrument);

private:
    const double sampleRate;
    const int blockSize;
    const juce::String name; // how messages name the bundle
    std::unique_ptr<vst3host::Vst3Bundle> bundle;
    std::unique_ptr<vst3host::Vst3Instrument> firstInstrument;
    std::vector<std::unique_ptr<vst3host::Vst3Instrument>> retired;
    std::mutex handingOver;
    std::shared_future<void> opened;

    JUCE_DECLARE_NON_COPYABLE (InstrumentSource)
};
} // namespace quintarelo::render
