#pragma once

namespace quintarelo::render
{
// The instruction sets two channels of samples can be packed into a WAV file's 16- or 24-bit
// samples with. Both give the bytes the framework's writer gives.
enum class StereoPacking
{
    sse2, // the baseline of every x86-64 processor
    avx2  // eight frames at a time, where the processor has it
};

StereoPacking fastestStereoPacking() noexcept;

// Packs the frames of left and right, eight at a time, into the file's interleaved samples, and
// returns how many it packed: all but the last few when there are not eight of them, which are
// left to the caller. Stores run one 32-bit word past the packed samples.
int packStereoAvx2 (const float* left, const float* right, int numFrames, int bytesPerSample, char* destination) noexcept;
} // namespace quintarelo::render
