#pragma once

#include <arm_neon.h>

// The mixing lanes of the NEON every aarch64 processor has. GCC treats these multiplies and adds
// as plain vector arithmetic, which it fuses into one multiply-add unless contraction is off, as it
// is for every unit that mixes. Local to each unit that includes them, as the templates that use
// them are (VoiceGroupMixing.h).
namespace
{
// Four frames at a time.
struct FourLanes
{
    using Vector = float32x4_t;
    static constexpr int width = 4;
    static Vector load (const float* p) { return vld1q_f32 (p); }
    static void store (float* p, Vector v) { vst1q_f32 (p, v); }
    static Vector fill (float f) { return vdupq_n_f32 (f); }
    static Vector add (Vector a, Vector b) { return vaddq_f32 (a, b); }
    static Vector multiply (Vector a, Vector b) { return vmulq_f32 (a, b); }
};

// One frame, for what is left over, in the four-frame vector's lowest lane.
struct OneLane
{
    using Vector = float32x4_t;
    static constexpr int width = 1;
    static Vector load (const float* p) { return vld1q_dup_f32 (p); }
    static void store (float* p, Vector v) { vst1q_lane_f32 (p, v, 0); }
    static Vector fill (float f) { return vdupq_n_f32 (f); }
    static Vector add (Vector a, Vector b) { return vaddq_f32 (a, b); }
    static Vector multiply (Vector a, Vector b) { return vmulq_f32 (a, b); }
};
} // namespace
