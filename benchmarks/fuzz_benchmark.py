#!/usr/bin/env python3
"""Time the processor fuzzer, and see how soon it finds faults planted in the processor, for each
of several commits, all in one run.

  python3 benchmarks/fuzz_benchmark.py [--commits COMMIT...] [--corpus DIR] [--seconds N]
                                       [--repeat N] [--faults]

Each commit (by default the branch point from main, then HEAD) is taken from `git archive` into
build/fuzz-benchmark/COMMIT and its processor fuzzer built there with the fuzz preset (once; later
runs reuse it). Then, for each commit in turn:

  corpus    CORPUS (default: the committed seeds) replayed once (-runs=0), the fastest of REPEAT
            runs, and fuzzed from a copy of it for SECONDS (default 60): inputs a second, as
            libFuzzer counts them
  bounds    each input that takes the fuzzer to one of its bounds on an input's work (the last
            commit's seed writer, --bounds), run up to 51 times: milliseconds an input, less the
            first run, which holds the start-up
  faults    with --faults, each fault of FAULTS planted in turn in the commit's processor, and the
            fuzzer run as scripts/fuzz.sh runs it in the test command, from a fresh copy of the
            committed seeds for at most SECONDS, with libFuzzer's seeds 1 to REPEAT: whether it
            found the fault, after how long and how many inputs, and what it reported

The machine is shared: the commits take their turns within each round, so that a busy spell falls
on all of them alike.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
FUZZER = "build/fuzz/tests/fuzz/quintarelo_processor_fuzzer"
SEED_WRITER = "build/fuzz/tests/fuzz/quintarelo_fuzz_seed_writer"
# The options scripts/fuzz.sh gives the fuzzer.
FUZZ_OPTIONS = ["-timeout=10", "-max_len=4096", "-print_final_stats=1", "-print_funcs=0"]
# About how long the repeated runs of an input at a bound take, beyond its first run.
BOUND_SECONDS = 2

# Faults to plant, each a line of the processor's code (in whichever file of plugin/ holds it)
# and what it becomes.
FAULTS = [
    ("past the end", "a voice plays one frame past its sample's end",
     "const int remaining = slot.length - voice.position;",
     "const int remaining = slot.length + 1 - voice.position;"),
    ("gain", "the velocity's level divided in double precision: 8 of the 127 velocities' gains "
             "are one unit in the last place off",
     "const float level = (float) bytes[2] * velocityScale;",
     "const float level = (float) (bytes[2] / 127.0);"),
    ("uncleared", "the output left uncleared where a voice after a group's first four, not one "
                  "of them, covers the block",
     "for (int v = 0; v < std::min (group.size, voicesPerPass); ++v)",
     "for (int v = 0; v < group.size; ++v)"),
    ("clear past the end", "each output channel cleared one frame past the block's end",
     "juce::FloatVectorOperations::clear (outputs[channel], numFrames);",
     "juce::FloatVectorOperations::clear (outputs[channel], numFrames + 1);"),
]


def build_jobs():
    # The machine's other users keep the rest.
    return min(6, len(os.sched_getaffinity(0)))


def commit_tree(commit):
    """The commit's sources in a folder of their own, with its fuzz tree built."""
    sha = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short=12", commit], check=True,
                         stdout=subprocess.PIPE, text=True).stdout.strip()
    source = ROOT / "build" / "fuzz-benchmark" / sha
    if not (source / "CMakeLists.txt").exists():
        source.mkdir(parents=True, exist_ok=True)
        archive = subprocess.run(["git", "-C", str(ROOT), "archive", sha], check=True, stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
    build(source)
    return sha, source


def build(source, targets=("quintarelo_processor_fuzzer",)):
    # Quiet but for a failure: a planted fault may leave a variable unused.
    commands = [["cmake", "--build", "build/fuzz", "--parallel", str(build_jobs()), "--target", *targets]]
    if not (source / "build/fuzz/CMakeCache.txt").exists():
        commands.insert(0, ["cmake", "--preset", "fuzz"])
    for command in commands:
        run = subprocess.run(command, cwd=source, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            sys.exit(f"{source}: {' '.join(command)} failed:\n{run.stdout}")


def seconds_of(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def fuzz(fuzzer, corpus, seconds, seed, artefacts):
    """Fuzzes from a fresh copy of corpus: (exit status, seconds, the log)."""
    with tempfile.TemporaryDirectory(dir=artefacts) as working:
        copy = Path(working) / "corpus"
        shutil.copytree(corpus, copy)
        command = [str(fuzzer), *FUZZ_OPTIONS, f"-max_total_time={seconds}", f"-seed={seed}",
                   f"-artifact_prefix={working}/", str(copy)]
        start = time.perf_counter()
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        return run.returncode, time.perf_counter() - start, run.stdout


def final_stat(log, name):
    found = re.findall(rf"^stat::{name}:\s*(\d+)", log, re.MULTILINE)
    return int(found[-1]) if found else None


def executions(log):
    units = final_stat(log, "number_of_executed_units")
    if units is not None:
        return units
    counts = re.findall(r"^#(\d+)", log, re.MULTILINE)
    return int(counts[-1]) if counts else 0


def finding(log):
    """The first line in which the fuzzer or a sanitizer says what it found."""
    for line in log.splitlines():
        if line.startswith("quintarelo fuzzer:") or "ERROR: AddressSanitizer" in line or "runtime error:" in line:
            return line.strip()
    return "(no report found in the log)"


def measure_rates(trees, corpus, seconds, repeat, bounds, artefacts):
    inputs = len([path for path in corpus.iterdir() if path.is_file()])
    replays = {sha: [] for sha, _ in trees}
    for _ in range(repeat):
        for sha, source in trees:
            replays[sha].append(seconds_of([str(source / FUZZER), "-runs=0", str(corpus)]))

    print(f"\nThe corpus: {corpus} ({inputs} inputs)")
    print(f"  {'commit':<14} {'replayed once':>14} {'inputs/s':>9}   {'fuzzed ' + str(seconds) + ' s':>14} {'inputs/s':>9}")
    for sha, source in trees:
        status, _, log = fuzz(source / FUZZER, corpus, seconds, 1, artefacts)
        if status != 0:
            sys.exit(f"{sha}: the fuzzer failed on the corpus:\n{finding(log)}")
        fastest = min(replays[sha])
        print(f"  {sha:<14} {fastest:12.2f} s {inputs / fastest:9.0f}   {executions(log):14d} "
              f"{final_stat(log, 'average_exec_per_sec'):9d}")

    print(f"\nAn input at each bound, milliseconds (run about {BOUND_SECONDS} s more than once, less the first run)")
    names = sorted(path.name for path in bounds.iterdir())
    print(f"  {'commit':<14}" + "".join(f" {name:>14}" for name in names))
    for sha, source in trees:
        row = []
        for name in names:
            command = [str(source / FUZZER), str(bounds / name)]
            once = seconds_of(command + ["-runs=1"])
            twice = seconds_of(command + ["-runs=2"])
            more = max(1, min(50, int(BOUND_SECONDS / max(twice - once, 0.001))))
            row.append((seconds_of(command + [f"-runs={1 + more}"]) - once) / more * 1000)
        print(f"  {sha:<14}" + "".join(f" {ms:14.2f}" for ms in row))


def planted(source, original, faulty):
    """The file of the processor that holds original once, with original replaced by faulty."""
    holders = [path for path in sorted((source / "plugin").iterdir())
               if path.suffix in (".cpp", ".h") and path.read_text().count(original) == 1]
    if len(holders) != 1:
        sys.exit(f"{source}: not one file of plugin/ holds once: {original}")
    text = holders[0].read_text()
    holders[0].write_text(text.replace(original, faulty))
    return holders[0], text


def measure_faults(trees, seconds, repeat, artefacts):
    print(f"\nPlanted faults, each fuzzed for at most {seconds} s from the committed seeds, with seeds 1 to {repeat}")
    for name, description, original, faulty in FAULTS:
        print(f"\n  {name}: {description}")
        for sha, source in trees:
            path, text = planted(source, original, faulty)
            try:
                build(source)
                for seed in range(1, repeat + 1):
                    status, took, log = fuzz(source / FUZZER, source / "tests/fuzz/corpus", seconds, seed, artefacts)
                    outcome = f"found after {took:5.1f} s, {executions(log):7d} inputs: {finding(log)}" if status != 0 \
                        else f"not found in {took:5.1f} s, {executions(log):7d} inputs"
                    print(f"    {sha:<14} seed {seed}: {outcome}")
            finally:
                path.write_text(text)
        sys.stdout.flush()
    # The commits' trees are left as their commits have them, for the next run to reuse.
    for _, source in trees:
        build(source)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--commits", nargs="+")
    parser.add_argument("--corpus", type=Path, default=ROOT / "tests/fuzz/corpus")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--faults", action="store_true")
    arguments = parser.parse_args()

    commits = arguments.commits or [
        subprocess.run(["git", "-C", str(ROOT), "merge-base", "main", "HEAD"], check=True,
                       stdout=subprocess.PIPE, text=True).stdout.strip(), "HEAD"]
    trees = [commit_tree(commit) for commit in commits]

    artefacts = ROOT / "build" / "fuzz-benchmark" / "runs"
    artefacts.mkdir(parents=True, exist_ok=True)
    newest = trees[-1][1]
    build(newest, ["quintarelo_fuzz_seed_writer"])

    with tempfile.TemporaryDirectory(dir=artefacts) as bounds:
        subprocess.run([str(newest / SEED_WRITER), "--bounds", bounds], check=True)
        measure_rates(trees, arguments.corpus.resolve(), arguments.seconds, arguments.repeat, Path(bounds), artefacts)

    if arguments.faults:
        measure_faults(trees, arguments.seconds, arguments.repeat, artefacts)


if __name__ == "__main__":
    main()
