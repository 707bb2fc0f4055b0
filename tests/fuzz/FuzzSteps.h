#pragma once

#include <cstdint>

// How the fuzzer reads its input: a run of steps, each a kind byte (taken modulo numStepKinds)
// followed by its fields, read front to back. 16-bit fields are little-endian. A field that runs
// past the end of the input reads as zero, and the input ends before a step that would start
// there.
//
//   block    frames u16, channels u8, events u8, then per event: offset i16, length u16, bytes
//   burst    frames u16, channels u8, notes u16, status u8, note u8, noteStep u8, velocity u8
//   prepare  rate u8 (index into sampleRates), largest block u16
//   release  (no fields)
//   state    length u16, bytes
//
// Counts and sizes are taken modulo one more than their limit below. A burst is one block whose
// MIDI holds its notes: note i has status (status & 0xf0) | ((status + i) & 0x0f), so that it
// moves through every channel, note (note + i × noteStep) & 0x7f, and the velocity byte as given,
// at offset i × frames / notes (i in a block without frames), in the order of i.
namespace quintarelo::fuzz
{
enum class StepKind : std::uint8_t
{
    block,
    burst,
    prepare,
    release,
    state
};

constexpr int numStepKinds = 5;

constexpr int maxFrames = 8192;
constexpr int maxChannels = 8;
constexpr int maxEventBytes = 1024;
constexpr int maxBurstNotes = 4096;
constexpr int maxStateBytes = 4096;

constexpr double sampleRates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };

// Bounds on the work of one input, so that the fuzzer tries many inputs rather than a few long
// ones: an input ends before the block that would take it past either. The voice-frames (a voice
// adding one frame) count, for each block, every voice sounding and every event as a voice
// playing the whole block or one frame of a block without frames, and each event as
// voiceFramesPerEvent more, about what it costs the fuzzer to make, play and check under the
// sanitizers.
constexpr long long maxVoiceFrames = 1 << 20;
constexpr long long voiceFramesPerEvent = 16;
constexpr int maxBlocks = 256;
} // namespace quintarelo::fuzz
