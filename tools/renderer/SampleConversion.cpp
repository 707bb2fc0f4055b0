// Float samples as the framework's integers and as the 16- and 24-bit samples of a file, on the
// paths of the processor the renderer is built for (StereoPacking.h), each in a header of its own.
// Built with contraction off, so that each sample's multiply and the add that rounds it round
// apart on every processor, as the framework's x86-64 build rounds them.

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
