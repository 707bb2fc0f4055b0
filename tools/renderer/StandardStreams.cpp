#include "StandardStreams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quintarelo::render
{
namespace
{
// Written once, before any thread starts.
bool closedAtStart[3] = {};
} // namespace

bool openClosedStandardStreams()
{
    for (int descriptor = 0; descriptor < 3; ++descriptor)
    {
        if (::fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;

        closedAtStart[descriptor] = true;

        // The lowest free descriptor, which this one is, the lower ones being open by now.
        const auto opened = ::open ("/dev/null", (descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);

        if (opened != descriptor)
        {
            if (opened >= 0)
                ::close (opened);

            return false;
        }
    }

    return true;
}

bool wasClosedAtStart (int descriptor) { return descriptor >= 0 && descriptor < 3 && closedAtStart[descriptor]; }
} // namespace quintarelo::render
