#include "KeptOutputs.h"

#include "OutputDestination.h"
#include "RenderFailure.h"
#include "RenderRecord.h"

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace quintarelo::render
{
namespace
{
// Whether --skip-existing would keep it and there is a file to read: a regular file, or a link
// that leads to one.
bool isKeptFile (const FileArgument& output)
{
    struct stat status = {};
    return output.isGiven() && ! output.isStandardStream() && ! namesAStream (output.path())
           && ::stat (output.path().c_str(), &status) == 0 && S_ISREG (status.st_mode);
}

void refuseUnlessMadeSo (const FileArgument& output, const std::function<const OutputRecord&()>& record)
{
    if (! isKeptFile (output))
        return;

    const auto keepsOnlyLikeThis = ": --skip-existing keeps only outputs made with this run's options";
    const auto there = readRecord (output.path());

    if (! there)
        throw RenderFailure (output.name() + ": has no record of the options it was made with (another program's file, or an older version's)"
                                 + keepsOnlyLikeThis,
                             usageExitStatus);

    if (const auto difference = differenceBetween (*there, record()); difference.isNotEmpty())
        throw RenderFailure (output.name() + ": made with " + difference + keepsOnlyLikeThis, usageExitStatus);
}
} // namespace

void refuseKeepingOutputsMadeOtherwise (const std::vector<RenderTarget>& targets, const RenderOptions& options, InstrumentSource& instruments)
{
    if (! options.skipExisting)
        return;

    // Made only once there is an output to hold it to: an empty share has no need of the instrument.
    std::optional<OutputRecord> thisRuns;
    const auto record = [&]() -> const OutputRecord& {
        if (! thisRuns)
            thisRuns = recordOf (options, instruments.instrumentIdentity());

        return *thisRuns;
    };

    // A table of onsets holds no record: renderFile holds it to what the render lists instead.
    for (const auto& target : targets)
    {
        refuseUnlessMadeSo (target.output, record);
        refuseUnlessMadeSo (target.picture, record);
    }
}
} // namespace quintarelo::render
