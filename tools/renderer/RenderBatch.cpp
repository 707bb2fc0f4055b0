#include "RenderBatch.h"

#include "InputList.h"
#include "OutputsOverInputs.h"
#include "RenderFile.h"

#include <atomic>
#include <iostream>
#include <map>
#include <sched.h>
#include <thread>

namespace quintarelo::render
{
namespace
{
// Every input's target, those of the list after those of the command line. Two of one name
// are refused wherever they stand, so that every share of a split batch refuses the same list.
std::vector<RenderTarget> targetsOf (const RenderOptions& options)
{
    auto inputs = options.inputs;

    if (options.inputList.isGiven())
        inputs.addArray (readInputList (options.inputList));

    std::vector<RenderTarget> targets;
    std::map<juce::String, juce::File> inputsByName;
    const auto extension = extensionOf (options.format);

    for (const auto& input : inputs)
    {
        const auto name = input.getFileNameWithoutExtension();
        const auto output = options.outputFolder.getChildFile (name + extension);

        if (const auto [first, isNew] = inputsByName.emplace (name, input); ! isNew)
            throw RenderFailure (first->second.getFullPathName() + " and " + input.getFullPathName() + " would both be rendered into "
                                     + output.getFullPathName(),
                                 usageExitStatus);

        targets.push_back ({ { input }, { output }, options.picturesWanted ? FileArgument { options.outputFolder.getChildFile (name + ".png") } : FileArgument() });
    }

    return targets;
}

// The targets of the options' share: those at K, K + N, K + 2N... of the whole list.
std::vector<RenderTarget> shareOf (std::vector<RenderTarget> targets, const Shard& shard)
{
    std::vector<RenderTarget> share;

    for (size_t i = (size_t) shard.index; i < targets.size(); i += (size_t) shard.count)
        share.push_back (std::move (targets[i]));

    return share;
}

// The cores this process may run on, as nproc counts them.
int coresToRunOn()
{
    cpu_set_t cores;
    return ::sched_getaffinity (0, sizeof (cores), &cores) == 0 ? std::max (1, CPU_COUNT (&cores)) : 1;
}

// How much of one file is done, on a cache line of its own: each job sets its file's after every
// block, and the progress bar reads them all.
struct alignas (64) Fraction
{
    std::atomic<double> done { 0.0 };
};

juce::String howManyFailed (size_t failures, size_t files)
{
    if (files == 1)
        return "the only file failed";

    if (failures == files)
        return "all " + juce::String (files) + " files failed";

    return juce::String (failures) + " of " + juce::String (files) + " files failed";
}

struct Outcome
{
    std::optional<RenderSummary> summary;
    juce::String failure;
};
} // namespace

int renderBatch (InstrumentSource& instruments, const RenderOptions& options)
{
    const auto everyTarget = targetsOf (options);
    refuseOutputsOverInputs (everyTarget, options.inputList);
    const auto targets = shareOf (everyTarget, options.shard);

    // A share can be empty, when there are fewer inputs than shares.
    if (targets.empty())
        return 0;

    const int cores = coresToRunOn();
    const auto numJobs = (size_t) juce::jlimit (1, (int) targets.size(), options.jobs > 0 ? options.jobs : cores);

    // A writing thread for each job pays only while there are cores to run it on.
    const auto writeBesidePlaying = numJobs < (size_t) cores;

    instruments.waitUntilOpen();

    std::vector<Outcome> outcomes (targets.size());
    std::vector<Fraction> fractions (targets.size());
    std::atomic<size_t> nextTarget { 0 };

    const auto work = [&] {
        std::unique_ptr<Vst3Instrument> instrument;
        ChunkedConsumer writing (writeBesidePlaying);

        for (size_t i; (i = nextTarget++) < targets.size();)
        {
            try
            {
                outcomes[i].summary = renderFile (instruments, instrument, targets[i], options, writing,
                                                  [&fraction = fractions[i]] (double done) { fraction.done.store (done, std::memory_order_relaxed); });
            }
            catch (const std::exception& e)
            {
                outcomes[i].failure = e.what();
            }

            fractions[i].done = 1.0;
        }

        if (instrument != nullptr)
            instruments.retire (std::move (instrument));
    };

    {
        ProgressDisplay progress ([&] {
            double done = 0.0;

            for (const auto& fraction : fractions)
                done += fraction.done.load (std::memory_order_relaxed);

            return done / (double) targets.size();
        });

        std::vector<std::thread> workers;

        for (size_t j = 0; j < numJobs; ++j)
            workers.emplace_back (work);

        for (auto& worker : workers)
            worker.join();
    }

    size_t failures = 0;

    for (const auto& outcome : outcomes)
    {
        if (outcome.summary)
        {
            report (*outcome.summary, std::cout);
        }
        else
        {
            std::cerr << "quintarelo-render: " << outcome.failure << "\n";
            ++failures;
        }
    }

    std::cout.flush();

    if (failures > 0)
        std::cerr << "quintarelo-render: " << howManyFailed (failures, targets.size()) << std::endl;

    return failures > 0 ? 1 : 0;
}
} // namespace quintarelo::render
