// Float samples as the 16- and 24-bit integers of a file, on the paths of the processor the
// renderer is built for (StereoPacking.h), each in a header of its own. Each path multiplies by a
// power of two, which is exact, and rounds the product to an integer once. Built with contraction
// off, as every unit whose rounding the files' bytes hang on is.

#include "StereoPacking.h"

#if defined(QUINTARELO_PORTABLE_PACKING)
#include "SampleConversionPortable.h"
#elif defined(__x86_64__)
#include "SampleConversionSse2.h"
#elif defined(__aarch64__)
#include "SampleConversionNeon.h"
#endif

#include "OneSampleAtATime.h"

namespace quintarelo::render
{
void packIntegers (const int* channels, int numChannels, int numFrames, int bytesPerSample, char* destination) noexcept
{
    (bytesPerSample == 2 ? packIntegersAs<2> : packIntegersAs<3>) (channels, numChannels, numFrames, destination);
}
} // namespace quintarelo::render
