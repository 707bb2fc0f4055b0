// Linked into a test program, lets ctest run it on either mixing path of the processor:
// QUINTARELO_MIXING_PATH=baseline or avx2. Without it the processor mixes on the fastest path it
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
        ASSERT_TRUE (name == "baseline" || name == "avx2") << "QUINTARELO_MIXING_PATH is \"" << name << "\", not baseline or avx2";

        if (! useMixingPath (name == "avx2" ? VellamoroMixingPath::avx2 : VellamoroMixingPath::baseline))
            GTEST_SKIP() << "this processor has no AVX2";
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment (new ChosenMixingPath);
} // namespace
