#pragma once

#include <emmintrin.h>

// The mixing lanes of the SSE2 every x86-64 processor has. Local to each unit that includes them,
// as the templates that use them are (VoiceGroupMixing.h).
namespace
{
// Four frames at a time.
struct FourLanes
{
    using Vector = __m128;
    static constexpr int width = 4;
    static Vector load (const float* p) { return _mm_loadu_ps (p); }
    static void store (float* p, Vector v) { _mm_storeu_ps (p, v); }
    static Vector fill (float f) { return _mm_set1_ps (f); }
    static Vector add (Vector a, Vector b) { return _mm_add_ps (a, b); }
    static Vector multiply (Vector a, Vector b) { return _mm_mul_ps (a, b); }
};

// One frame, for what is left over, in the four-frame vector's lowest lane.
struct OneLane
{
    using Vector = __m128;
    static constexpr int width = 1;
    static Vector load (const float* p) { return _mm_load_ss (p); }
    static void store (float* p, Vector v) { _mm_store_ss (p, v); }
    static Vector fill (float f) { return _mm_set1_ps (f); }
    static Vector add (Vector a, Vector b) { return _mm_add_ss (a, b); }
    static Vector multiply (Vector a, Vector b) { return _mm_mul_ss (a, b); }
};
} // namespace
