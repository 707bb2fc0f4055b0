// Linked into a test program, lets ctest run it on either mixing path of the processor:
// QUINTARELO_MIXING_PATH=sse2 or avx2. Without it the processor mixes on the fastest path it
// has, as it does in a host.

#include "MixingPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
class ChosenMixingPath : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const auto* wanted = std::getenv ("QUINTARELO_MIXING_PATH");

        if (wanted == nullptr)
            return;

        const std::string name (wanted);
        ASSERT_TRUE (name == "sse2" || name == "avx2") << "QUINTARELO_MIXING_PATH is \"" << name << "\", not sse2 or avx2";

        if (! useMixingPath (name == "avx2" ? VellamoroMixingPath::avx2 : VellamoroMixingPath::sse2))
            GTEST_SKIP() << "this processor has no AVX2";
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new ChosenMixingPath);
} // namespace
