#include "VellamoroAudioProcessor.h"

#include <emmintrin.h>

#include <algorithm>

namespace
{
// One voice's share of a block: it adds `length` frames, from the block's first frame on, read
// from its sample at the voice's position.
struct VoiceRun
{
    const float* sources[2];   // per output channel; a one-channel sample feeds both
    float gain;
    int length;
};

// Voices are mixed this many at a time, so that the output is loaded and stored once for every
// four voices rather than once for each.
constexpr int voicesPerPass = 4;

// Adds the runs to one output channel over frames [begin, end). Every frame takes the voices in
// the order given, each product rounded before it is added, which is exactly what visiting the
// voices frame by frame gives.
template <int numVoices>
void addRuns (float* output, const VoiceRun* const* runs, int channel, int begin, int end)
{
    const float* sources[numVoices];
    __m128 gains[numVoices];

    for (int v = 0; v < numVoices; ++v)
    {
        sources[v] = runs[v]->sources[channel];
        gains[v] = _mm_set1_ps (runs[v]->gain);
    }

    int frame = begin;

    for (; frame + 4 <= end; frame += 4)
    {
        auto sum = _mm_loadu_ps (output + frame);

        for (int v = 0; v < numVoices; ++v)
            sum = _mm_add_ps (sum, _mm_mul_ps (_mm_loadu_ps (sources[v] + frame), gains[v]));

        _mm_storeu_ps (output + frame, sum);
    }

    for (; frame < end; ++frame)
    {
        auto sum = _mm_load_ss (output + frame);

        for (int v = 0; v < numVoices; ++v)
            sum = _mm_add_ss (sum, _mm_mul_ss (_mm_load_ss (sources[v] + frame), gains[v]));

        _mm_store_ss (output + frame, sum);
    }
}

void addRuns (int numRuns, float* output, const VoiceRun* const* runs, int channel, int begin, int end)
{
    switch (numRuns)
    {
        case 1:  addRuns<1> (output, runs, channel, begin, end); break;
        case 2:  addRuns<2> (output, runs, channel, begin, end); break;
        case 3:  addRuns<3> (output, runs, channel, begin, end); break;
        default: addRuns<4> (output, runs, channel, begin, end); break;
    }
}

// Mixes up to four consecutive voices of the list. Where their runs differ in length the block is
// split at each run's end, and each stretch adds the runs still going, still in list order.
void mixGroup (float* const* outputs, int numOutputs, const VoiceRun* group, int numRuns)
{
    const VoiceRun* going[voicesPerPass];

    for (int r = 0; r < numRuns; ++r)
        going[r] = group + r;

    for (int begin = 0; numRuns > 0;)
    {
        int end = going[0]->length;

        for (int r = 1; r < numRuns; ++r)
            end = std::min (end, going[r]->length);

        for (int channel = 0; channel < numOutputs; ++channel)
            addRuns (numRuns, outputs[channel], going, channel, begin, end);

        int stillGoing = 0;

        for (int r = 0; r < numRuns; ++r)
            if (going[r]->length > end)
                going[stillGoing++] = going[r];

        numRuns = stillGoing;
        begin = end;
    }
}
} // namespace

void VellamoroAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // The MIDI buffer is only read, so it leaves holding exactly the events it came with.
    startVoices (midiMessages);
    buffer.clear();
    mixVoices (buffer);
}

void VellamoroAudioProcessor::startVoices (const juce::MidiBuffer& midiMessages)
{
    constexpr float velocityScale = 1.0f / 127.0f;

    for (const auto event : midiMessages)
    {
        const auto* bytes = event.data;
        const bool isNoteOn = event.numBytes >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] != 0;

        if (! isNoteOn)
            continue;

        const int slot = bytes[1] % 12;

        // A slot whose sample failed to decode has nothing to play.
        if ((size_t) slot >= sampleTable.size())
            continue;

        const float level = (float) bytes[2] * velocityScale;
        activeVoices.push_back ({ 0, slot, level * level });
    }
}

// Each frame receives its voices' contributions in list order, as a frame-by-frame walk over the
// voices adds them, so mixing groups of voices over their whole runs gives the same bits. The
// list is left as that walk leaves it: a voice goes when it is visited after its last frame.
void VellamoroAudioProcessor::mixVoices (juce::AudioBuffer<float>& buffer)
{
    const int numFrames = buffer.getNumSamples();

    // A block without frames visits no voice, so none is removed.
    if (numFrames == 0)
        return;

    const int numOutputs = std::min (buffer.getNumChannels(), 2);
    float* const outputs[2] = { numOutputs > 0 ? buffer.getWritePointer (0) : nullptr,
                                numOutputs > 1 ? buffer.getWritePointer (1) : nullptr };
    VoiceRun group[voicesPerPass];
    int numGrouped = 0;
    size_t kept = 0;

    for (auto voice : activeVoices)
    {
        const auto& sample = sampleTable[(size_t) voice.slot];
        const int remaining = sample.getNumSamples() - voice.position;
        const int run = std::min (numFrames, remaining);
        const int lastSampleChannel = sample.getNumChannels() - 1;

        if (run > 0 && numOutputs > 0 && lastSampleChannel >= 0)
        {
            group[numGrouped++] = { { sample.getReadPointer (0, voice.position),
                                      sample.getReadPointer (std::min (1, lastSampleChannel), voice.position) },
                                    voice.gain,
                                    run };

            if (numGrouped == voicesPerPass)
            {
                mixGroup (outputs, numOutputs, group, numGrouped);
                numGrouped = 0;
            }
        }

        // One whose last frame is the block's last is visited again only in the next block.
        if (remaining >= numFrames)
        {
            voice.position += numFrames;
            activeVoices[kept++] = voice;
        }
    }

    if (numGrouped > 0)
        mixGroup (outputs, numOutputs, group, numGrouped);

    activeVoices.resize (kept);
}
