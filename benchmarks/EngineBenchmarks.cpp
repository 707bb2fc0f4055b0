// What the engine costs per voice-frame, against the frame-by-frame loop it must match and the
// plain streaming multiply-add it is bound by; what an empty block costs; how long preparing takes.

#include "DrumEngineModel.h"
#include "InstructionSets.h"
#include "ResultTable.h"
#include "SteadyVoices.h"
#include "StreamingBounds.h"
#include "VellamoroAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quintarelo::benchmarks;

namespace
{
const std::vector<int> voiceCounts { 0, 1, 4, 16, 64, 256, 1024 };
const std::vector<int> blockSizes { 32, 512, 4096 };

const std::vector<juce::AudioBuffer<float>>& kit()
{
    static const auto decoded = quintarelo::test::decodeKit();
    return decoded;
}

std::vector<int> sampleLengths()
{
    std::vector<int> lengths;
    for (const auto& sample : kit())
        lengths.push_back (sample.getNumSamples());
    return lengths;
}

// Output memory as a host owns it, handed over for every block as a buffer that is not marked as
// cleared, as a host's is; one marked as cleared would let the engine skip its clear.
struct HostOutput
{
    explicit HostOutput (int numFrames)
        : left ((size_t) numFrames), right ((size_t) numFrames), buffer (channels, 2, numFrames)
    {
    }

    juce::AudioBuffer<float>& block()
    {
        buffer.setNotClear();
        return buffer;
    }

    std::vector<float> left, right;
    float* channels[2] = { left.data(), right.data() };
    juce::AudioBuffer<float> buffer;
};

// The processor on the fastest mixing path this machine has, or held to the baseline one.
template <bool baselineOnly>
struct PluginEngine
{
    PluginEngine() { processor.prepareToPlay (44100.0, 4096); }

    // Once before each run, outside the timed blocks: the path is chosen when the library is
    // loaded, not by a host for every block.
    void choosePath()
    {
        using quintarelo::cpu::InstructionSet;
        const auto fastest = quintarelo::cpu::has (InstructionSet::avx2) ? InstructionSet::avx2 : InstructionSet::baseline;
        quintarelo::cpu::choose (baselineOnly ? InstructionSet::baseline : fastest);
    }

    void process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midi) { processor.processBlock (output, midi); }

    const auto& voices() const { return processor.getActiveVoices(); }

    VellamoroAudioProcessor processor;
};

// The engine as first written: every frame visits every voice.
struct LiteralLoop
{
    void choosePath() {}
    void process (juce::AudioBuffer<float>& output, juce::MidiBuffer& midi) { model.process (output, midi); }
    const auto& voices() const { return model.getVoices(); }

    quintarelo::test::DrumEngineModel model { kit() };
};

template <typename Engine>
struct SteadyRun
{
    SteadyRun (int numVoices, int frames) : voices (numVoices, sampleLengths()), output (frames), numFrames (frames) {}

    void playBlock() { engine.process (output.block(), voices.nextMidi (engine.voices().size(), numFrames)); }

    Engine engine;
    SteadyVoices voices;
    HostOutput output;
    int numFrames;
};

// The voice-frames mixed are what the voices started in the timed blocks will play, plus what the
// voices listed before them had left, less what those listed after them still have to play.
template <typename Engine>
void playSteadily (benchmark::State& state, SteadyRun<Engine>& run)
{
    run.engine.choosePath();

    while (! run.voices.isSteady())
        run.playBlock();

    const auto startedBefore = run.voices.framesStarted();
    const auto leftBefore = run.voices.framesToPlay (run.engine.voices());

    for (auto _ : state)
        run.playBlock();

    const auto played = run.voices.framesStarted() - startedBefore + leftBefore - run.voices.framesToPlay (run.engine.voices());
    state.counters[ResultTable::voiceFramesCounter] = benchmark::Counter ((double) played, benchmark::Counter::kAvgIterations);
}

template <typename Engine>
void registerSteady (const char* kind, int numVoices, int numFrames)
{
    auto run = std::make_shared<SteadyRun<Engine>> (numVoices, numFrames);
    benchmark::RegisterBenchmark (ResultTable::mixName (kind, numVoices, numFrames).c_str(),
                                  [run] (benchmark::State& state) { playSteadily (state, *run); });
}

void registerBound (const char* kind, int numVoices, int numFrames, void (StreamingBounds::*mix) (float* const*))
{
    auto bounds = std::make_shared<StreamingBounds> (kit(), numVoices, numFrames);
    auto output = std::make_shared<HostOutput> (numFrames);

    benchmark::RegisterBenchmark (ResultTable::mixName (kind, numVoices, numFrames).c_str(),
                                  [bounds, output, mix] (benchmark::State& state) {
                                      for (auto _ : state)
                                      {
                                          ((*bounds).*mix) (output->channels);
                                          benchmark::ClobberMemory();
                                      }

                                      state.counters[ResultTable::voiceFramesCounter] = (double) bounds->voiceFramesPerBlock();
                                  });
}

void emptyBlock (benchmark::State& state)
{
    PluginEngine<false> engine;
    HostOutput output (512);
    juce::MidiBuffer midi;
    engine.choosePath();

    for (auto _ : state)
    {
        engine.process (output.block(), midi);
        benchmark::ClobberMemory();
    }
}

void plainClear (benchmark::State& state)
{
    HostOutput output (512);

    for (auto _ : state)
    {
        output.block().clear();
        benchmark::ClobberMemory();
    }
}

// The engine rows keep prepared instances, so this one shares the kit they hold, as every
// instance after a process's first does.
void prepareToPlay (benchmark::State& state)
{
    VellamoroAudioProcessor processor;

    for (auto _ : state)
    {
        processor.releaseResources();
        processor.prepareToPlay (44100.0, 512);
    }
}

// What a process's first preparation adds: decoding the twelve samples.
void decodeKit (benchmark::State& state)
{
    juce::WavAudioFormat wavFormat;

    for (auto _ : state)
        benchmark::DoNotOptimize (VellamoroDecodedKit (wavFormat).getSamples().data());
}

void registerAll()
{
    for (int numFrames : blockSizes)
        for (int numVoices : voiceCounts)
        {
            registerSteady<PluginEngine<false>> ("engine", numVoices, numFrames);
            registerSteady<PluginEngine<true>> ("baseline", numVoices, numFrames);
            registerSteady<LiteralLoop> ("literal", numVoices, numFrames);
            registerBound ("bound1", numVoices, numFrames, &StreamingBounds::mixOnePerPass);
            registerBound ("bound4", numVoices, numFrames, &StreamingBounds::mixFourPerPass);
        }

    benchmark::RegisterBenchmark (ResultTable::emptyBlockName, emptyBlock);
    benchmark::RegisterBenchmark (ResultTable::plainClearName, plainClear);
    benchmark::RegisterBenchmark (ResultTable::prepareName, prepareToPlay)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark (ResultTable::decodeName, decodeKit)->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    registerAll();
    ResultTable table (voiceCounts, blockSizes);
    benchmark::RunSpecifiedBenchmarks (&table);
    table.printTable();
    benchmark::Shutdown();
    return 0;
}
