// Built with AVX2 and without fused multiply-add or contraction, so that every product is
// rounded before it is added, as on the baseline path.

#include "MixingPath.h"
#include "VoiceGroupMixing.h"

#include <immintrin.h>

namespace
{
// Eight frames at a time.
struct EightLanes
{
    using Vector = __m256;
    static constexpr int width = 8;
    static Vector load (const float* p) { return _mm256_loadu_ps (p); }
    static void store (float* p, Vector v) { _mm256_storeu_ps (p, v); }
    static Vector fill (float f) { return _mm256_set1_ps (f); }
    static Vector add (Vector a, Vector b) { return _mm256_add_ps (a, b); }
    static Vector multiply (Vector a, Vector b) { return _mm256_mul_ps (a, b); }
};
} // namespace

void mixVoiceGroupAvx2 (float* const* outputs, int numOutputs, VoiceGroup& group)
{
    mixGroup<EightLanes> (outputs, numOutputs, group);
}
