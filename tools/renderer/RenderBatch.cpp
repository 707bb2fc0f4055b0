#include "RenderBatch.h"

#include "AtomicOutputFile.h"
#include "InputList.h"
#include "KeptOutputs.h"
#include "OutputsOverInputs.h"
#include "ProgressAndSummary.h"
#include "RenderFailure.h"
#include "RenderFile.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <sched.h>
#include <thread>

namespace quintarelo::render
{
// Every job of the largest batch writes its WAV file and its picture under hidden names at once.
static_assert (2 * maxRenderJobs <= mostFilesWrittenAtOnce);

namespace
{
// "A and B would both", or "A, B and C would all", be rendered into the output.
juce::String clashOf (const std::vector<const RenderTarget*>& clashing)
{
    juce::StringArray inputs;

    for (const auto* target : clashing)
        inputs.add (target->input.name());

    const auto last = inputs[inputs.size() - 1];
    inputs.remove (inputs.size() - 1);
    return inputs.joinIntoString (", ") + " and " + last + (clashing.size() == 2 ? " would both" : " would all") + " be rendered into "
           + clashing.front()->output.name();
}

// Every input's target, those of the list after those of the command line, each output named
// after its input's name as given, whatever its bytes. Inputs of one name are refused wherever
// they stand, every such clash on a line of one failure, so that every share of a split batch
// refuses the same list.
std::vector<RenderTarget> targetsOf (const RenderOptions& options)
{
    auto inputs = options.inputs;

    if (options.inputList.isGiven())
        for (auto& listed : readInputList (options.inputList, options.listSeparator))
            inputs.push_back (std::move (listed));

    std::vector<RenderTarget> targets;
    const auto folder = options.outputFolder.path();
    const auto extension = extensionOf (options.format).toStdString();

    for (const auto& input : inputs)
    {
        const auto name = std::filesystem::path (input.fileNameAsGiven()).stem().string();
        const auto alsoWanted = [&] (bool wanted, const std::string& suffix) { return wanted ? FileArgument::inFolder (folder, name + suffix) : FileArgument(); };
        targets.push_back ({ input, FileArgument::inFolder (folder, name + extension), alsoWanted (options.picturesWanted, ".png"),
                             alsoWanted (options.onsetsWanted, ".tsv") });
    }

    // In the order the clashes come in.
    std::map<std::string, std::vector<const RenderTarget*>> byOutput;
    std::vector<std::string> outputsInOrder;

    for (const auto& target : targets)
    {
        auto& clashing = byOutput[target.output.path()];
        clashing.push_back (&target);

        if (clashing.size() == 2)
            outputsInOrder.push_back (target.output.path());
    }

    juce::StringArray clashes;

    for (const auto& output : outputsInOrder)
        clashes.add (clashOf (byOutput[output]));

    if (! clashes.isEmpty())
        throw RenderFailure (clashes.joinIntoString ("\n"), usageExitStatus);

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

void reportOutcome (const Outcome& outcome, bool quiet)
{
    if (outcome.summary && quiet)
        reportWarnings (*outcome.summary);
    else if (outcome.summary)
        report (*outcome.summary, std::cout);
    else
        std::cerr << "quintarelo-render: " << outcome.failure << "\n";

    // A log that a cancelled task leaves, a scheduler's among them, holds every file it finished.
    std::cout.flush();
    std::cerr.flush();
}
} // namespace

int renderBatch (InstrumentSource& instruments, const RenderOptions& options)
{
    const auto everyTarget = targetsOf (options);
    refuseOutputsOverInputs (everyTarget, options.inputList);
    // Every share's, so that no share adds to a folder that others filled otherwise.
    refuseKeepingOutputsMadeOtherwise (everyTarget, options, instruments);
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
    std::vector<size_t> finished; // in the order the files finished
    std::mutex finishing;
    std::condition_variable oneFinished;

    const auto work = [&] {
        std::unique_ptr<vst3host::Vst3Instrument> instrument;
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

            const std::scoped_lock lock (finishing);
            finished.push_back (i);
            oneFinished.notify_one();
        }

        if (instrument != nullptr)
            instruments.retire (std::move (instrument));
    };

    size_t reported = 0, failures = 0;

    {
        ProgressDisplay progress (
            [&] {
                double done = 0.0;

                for (const auto& fraction : fractions)
                    done += fraction.done.load (std::memory_order_relaxed);

                return done / (double) targets.size();
            },
            options.quiet ? ProgressTerminal() : ProgressTerminal::standardError());

        std::vector<std::thread> workers;

        for (size_t j = 0; j < numJobs; ++j)
            workers.emplace_back (work);

        for (std::unique_lock lock (finishing); reported < targets.size();)
        {
            oneFinished.wait (lock, [&] { return reported < finished.size(); });

            // Each finished file's line where the bar was, the bar drawn again after it.
            for (; reported < finished.size(); ++reported)
            {
                const auto& outcome = outcomes[finished[reported]];
                failures += outcome.summary ? 0u : 1u;
                progress.printInItsPlace ([&] { reportOutcome (outcome, options.quiet); });
            }
        }

        for (auto& worker : workers)
            worker.join();
    }

    if (failures > 0)
        std::cerr << "quintarelo-render: " << howManyFailed (failures, targets.size()) << std::endl;

    return failures > 0 ? 1 : 0;
}
} // namespace quintarelo::render
