#!/usr/bin/env python3
"""Time quintarelo-render as a user runs it, against the processor's own processBlock and against
the renderer as it was before it hosted the bundle itself, and the Python module against both the
program and decoding FLAC, all in one run.

  /usr/bin/python3 benchmarks/render_benchmark.py [--build DIR] [--baseline COMMIT] [--repeat N] [--parallel JOBS]
      [--python-only]

The system's Python, for which the module is built, with Debian's NumPy and soundfile.

It builds the renderer, the bundle and the in-process timer in DIR (build/tests), and the renderer
and bundle of the baseline commit from `git archive` in build/render-baseline/COMMIT (once; later
runs reuse it), each with JOBS compilers at once (one per core by default). Then, writing every output to a fresh file in a temporary folder:

  start-up     an empty MIDI file (2 s of silence, --tail 2), this renderer and the baseline's
  dense        a dense 60-second file (tools/demo/write_grooves.py dense), the whole process against
               processBlock alone in-process over the same blocks; blocks that end at every event
               (the default) against fixed blocks (--fixed-blocks), each way; FLAC against WAV
  batch        100 copies of the dense file into one folder, one per core at once, against 100
               single-file runs; FLAC against WAV; the CPU time of one file at a time (--jobs 1)
               against the default, in pairs
  fluidsynth   the same dense file through fluidsynth and its GM sound font, when installed
  memory       the largest resident size of renders of 60 and 1200 seconds
  crowd        200,000 notes on one tick, with fixed blocks (--fixed-blocks) against the default
  python       the demo groove and a dense 12-second file, each rendered in-process by
               quintarelo.render, by a process of the program per file into a WAV or FLAC file
               read back with soundfile, and decoded from the program's FLAC file by soundfile;
               the module's first render in a process; 16 renders on four threads against 16 on
               one (--python-only runs this alone)

Each figure is the fastest of its repetitions (the machine is shared; the median is shown beside
it). The ratios are the point: they are taken within the one run.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUNDLE = "Quintarelo_artefacts/Release/VST3/Quintarelo.vst3"
RENDERER = "tools/renderer/quintarelo-render"
# The last commit before the renderer hosted the bundle through its VST 3 interfaces.
DEFAULT_BASELINE = "e5329f9"
SOUND_FONT = Path("/usr/share/sounds/sf2/FluidR3_GM.sf2")


def cores():
    return len(os.sched_getaffinity(0))


def build(directory, targets, configure_args, jobs):
    if not (directory / "CMakeCache.txt").exists():
        subprocess.run(["cmake", "-S", str(configure_args[0]), "-B", str(directory), "-DCMAKE_BUILD_TYPE=Release"]
                       + configure_args[1:], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(directory), "--parallel", str(jobs), "--target"] + targets,
                   check=True, stdout=subprocess.DEVNULL)


def baseline_build(commit, jobs):
    folder = ROOT / "build" / "render-baseline" / commit
    source = folder / "src"
    if not source.exists():
        source.mkdir(parents=True)
        archive = subprocess.run(["git", "-C", str(ROOT), "archive", commit], check=True, stdout=subprocess.PIPE).stdout
        subprocess.run(["tar", "-x", "-C", str(source)], input=archive, check=True)
    build(folder / "build", ["quintarelo-render", "Quintarelo_VST3"],
          [source, "-DQUINTARELO_BUILD_TESTS=OFF", "-DQUINTARELO_BUILD_BENCHMARKS=OFF"], jobs)
    return folder / "build"


def run_once(command, fresh_outputs):
    """Seconds the command took, and its largest resident size in MiB."""
    for path in fresh_outputs:
        if path.is_dir():
            shutil.rmtree(path)
            path.mkdir()
        elif path.exists():
            path.unlink()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    errors = process.stderr.read().decode()
    process.stderr.close()
    if status != 0:
        sys.exit(f"failed: {' '.join(map(str, command))}\n{errors}")
    return seconds, usage.ru_maxrss / 1024.0


class Timing:
    def __init__(self, runs):
        self.fastest = min(seconds for seconds, _ in runs)
        self.median = statistics.median(seconds for seconds, _ in runs)
        self.memory = max(memory for _, memory in runs)

    def __str__(self):
        return f"{self.fastest * 1000:9.1f} ms (median {self.median * 1000:7.1f})"


def timed(command, repeat, fresh_outputs=()):
    return Timing([run_once(command, fresh_outputs) for _ in range(repeat)])


def timed_in_turn(commands, repeat, fresh_outputs=()):
    """Timings of several commands run one after the other in each round, so that a busy spell
    of the shared machine falls on all of them alike."""
    runs = [[] for _ in commands]
    for _ in range(repeat):
        for command, command_runs in zip(commands, runs):
            command_runs.append(run_once(command, fresh_outputs))
    return [Timing(command_runs) for command_runs in runs]


def cpu_seconds(command, fresh_outputs):
    """User and system seconds the command's process took, its threads included."""
    for path in fresh_outputs:
        shutil.rmtree(path)
        path.mkdir()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"failed: {' '.join(map(str, command))}")
    return usage.ru_utime + usage.ru_stime


def one_job_against_default(batch_command, batch_out, repeat):
    """The CPU time of a batch with --jobs 1 against the same batch with its default jobs, run in
    turn: the median of the pairs' ratios, and each side's median in seconds."""
    pairs = [(cpu_seconds(batch_command + ["--jobs", "1"], [batch_out]), cpu_seconds(batch_command, [batch_out]))
             for _ in range(repeat)]
    return (statistics.median(one / default for one, default in pairs), statistics.median(one for one, _ in pairs),
            statistics.median(default for _, default in pairs))


def render_command(build_dir, midi, output, options=()):
    return [str(build_dir / RENDERER), "--plugin", str(build_dir / BUNDLE), *options, str(midi), str(output)]


def write_empty_midi(path):
    # A format 0 file with one track holding only its end.
    path.write_bytes(b"MThd" + (6).to_bytes(4, "big") + bytes([0, 0, 0, 1, 1, 0xe0])
                     + b"MTrk" + (4).to_bytes(4, "big") + bytes([0, 0xff, 0x2f, 0]))


def write_dense(path, seconds):
    subprocess.run([sys.executable, str(ROOT / "tools/demo/write_grooves.py"), "dense", str(path), "--seconds", str(seconds)],
                   check=True, stdout=subprocess.DEVNULL)


def ratio_line(name, value, target):
    print(f"  {name:<58} {value:8.2f}   (target {target})")


def write_crowd(path, notes, tick):
    """One track of that many note-ons on one tick, every drum in turn, by running status."""
    events = bytearray(variable_length(tick) + bytes([0x99, 36, 100]))
    for i in range(1, notes):
        events += bytes([0, 36 + i % 12, 100])
    events += bytes([0, 0xff, 0x2f, 0])
    path.write_bytes(b"MThd" + (6).to_bytes(4, "big") + bytes([0, 0, 0, 1, 1, 0xe0])
                     + b"MTrk" + len(events).to_bytes(4, "big") + events)


def variable_length(value):
    groups = [value & 0x7f]
    while value > 0x7f:
        value >>= 7
        groups.append(0x80 | (value & 0x7f))
    return bytes(reversed(groups))


def crowded_tick(build_dir, scratch, repeat):
    """200,000 notes on one tick, 487 ticks in, so that with fixed blocks they fall inside a block:
    --fixed-blocks against the default, in turn."""
    crowd, out = scratch / "crowd.mid", scratch / "crowd.wav"
    write_crowd(crowd, 200000, 487)
    default, fixed = timed_in_turn([render_command(build_dir, crowd, out), render_command(build_dir, crowd, out, ["--fixed-blocks"])],
                                   max(2, repeat // 2), [out])
    print(f"\n200,000 notes on one tick, fastest of {max(2, repeat // 2)} runs")
    print(f"  whole process                        {default}")
    print(f"  whole process, --fixed-blocks        {fixed}")
    ratio_line("fixed blocks against the default", fixed.fastest / default.fastest, "at most 3")


def fastest_in_turn(functions, repeat):
    """The fastest and median seconds of each function, called one after the other in each round."""
    runs = [[] for _ in functions]
    for _ in range(repeat):
        for function, function_runs in zip(functions, runs):
            start = time.perf_counter()
            function()
            function_runs.append(time.perf_counter() - start)
    return [(min(r), statistics.median(r)) for r in runs]


def python_module(build_dir, scratch, repeat):
    """quintarelo.render in-process against a process of the program per file, each file read back
    with soundfile, and against decoding the program's FLAC file; four threads against one."""
    from concurrent.futures import ThreadPoolExecutor

    import numpy
    import soundfile
    sys.path.insert(0, str(build_dir / "tools/python"))
    import quintarelo

    dense = scratch / "dense12.mid"
    write_dense(dense, 12)
    bundle = str(build_dir / BUNDLE)
    # The first render of a process opens the bundle; a forked child's opens it again, from a copy.
    first = subprocess.run([sys.executable, "-c", textwrap.dedent('''
        import os, sys, time
        sys.path.insert(0, sys.argv[1])
        import quintarelo
        def timed():
            start = time.perf_counter()
            quintarelo.render(sys.argv[2], plugin=sys.argv[3])
            return time.perf_counter() - start
        print(timed(), timed())
        for _ in range(5):
            child = os.fork()
            if child == 0:
                print(timed(), timed(), flush=True)
                os._exit(0)
            os.waitpid(child, 0)
        '''), str(build_dir / "tools/python"), str(ROOT / "tools/demo/demo-groove.mid"), bundle], check=True, capture_output=True, text=True).stdout
    parent, *children = [[float(seconds) * 1000 for seconds in line.split()] for line in first.splitlines()]
    print(f"\nthe Python module, fastest of {repeat} (median beside it)")
    print(f"  the demo groove, a process's first render and its second      {parent[0]:6.1f} / {parent[1]:4.1f} ms")
    print(f"  the same in a forked child, after the parent rendered (median) {statistics.median(c[0] for c in children):6.1f} / "
          f"{statistics.median(c[1] for c in children):4.1f} ms")

    for midi in (ROOT / "tools/demo/demo-groove.mid", dense):
        wav, flac = scratch / "module.wav", scratch / "module.flac"
        in_process = quintarelo.render(midi, plugin=bundle)
        seconds = in_process.shape[1] / 44100

        def through(output, *options):
            def run():
                run_once(render_command(build_dir, midi, output, options), [output])
                return soundfile.read(str(output), dtype="float32", always_2d=True)[0]
            return run

        run_once(render_command(build_dir, midi, flac, ["--bits", "24"]), [flac])
        module, program_wav, program_flac, decode = fastest_in_turn(
            [lambda: quintarelo.render(midi, plugin=bundle), through(wav, "--bits", "32"), through(flac, "--bits", "24"),
             lambda: soundfile.read(str(flac), dtype="float32", always_2d=True)], repeat)
        assert numpy.array_equal(through(wav, "--bits", "32")().T, in_process)

        def line(name, timing):
            print(f"  {name:<52} {timing[0] * 1000:8.2f} ms (median {timing[1] * 1000:7.2f})")

        print(f"{midi.name}, {seconds:.1f} s rendered")
        line("quintarelo.render, in-process", module)
        line("a process of the program, --bits 32 WAV read back", program_wav)
        line("a process of the program, 24-bit FLAC read back", program_flac)
        line("soundfile decoding that FLAC file", decode)
        ratio_line("program per file (WAV) against the module", program_wav[0] / module[0], "at least 2")
        ratio_line("decoding FLAC against the module", decode[0] / module[0], "above 1")

    renders = 16
    with ThreadPoolExecutor(4) as pool:
        list(pool.map(lambda _: quintarelo.render(dense, plugin=bundle), range(4)))  # each thread's instance made
        one, four = fastest_in_turn([lambda: [quintarelo.render(dense, plugin=bundle) for _ in range(renders)],
                                     lambda: list(pool.map(lambda _: quintarelo.render(dense, plugin=bundle), range(renders)))],
                                    max(2, repeat // 2))
    print(f"{renders} renders of {dense.name} on {cores()} cores")
    print(f"  one thread                                           {one[0] * 1000:8.1f} ms (median {one[1] * 1000:7.1f})")
    print(f"  four threads                                         {four[0] * 1000:8.1f} ms (median {four[1] * 1000:7.1f})")
    ratio_line("four threads' speed against one's", one[0] / four[0], "well above 1, at most 4")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", type=Path, default=ROOT / "build/tests")
    parser.add_argument("--baseline", default=DEFAULT_BASELINE)
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--parallel", type=int, default=cores())
    parser.add_argument("--python-only", action="store_true", help="time only the Python module")
    args = parser.parse_args()

    if args.python_only:
        build(args.build, ["quintarelo-render", "Quintarelo_VST3", "quintarelo_python"], [ROOT], args.parallel)
        with tempfile.TemporaryDirectory(prefix="quintarelo-render-benchmark-") as scratch:
            print(f"on {cores()} cores")
            python_module(args.build, Path(scratch), args.repeat * 3)
        return

    print(f"building in {args.build} and the baseline {args.baseline} ...", flush=True)
    build(args.build, ["quintarelo-render", "Quintarelo_VST3", "quintarelo_render_engine_time", "quintarelo_python"], [ROOT], args.parallel)
    before = baseline_build(args.baseline, args.parallel)
    now = args.build

    with tempfile.TemporaryDirectory(prefix="quintarelo-render-benchmark-") as scratch:
        scratch = Path(scratch)
        empty, dense, long_dense = scratch / "empty.mid", scratch / "dense.mid", scratch / "long.mid"
        out, flac_out = scratch / "out.wav", scratch / "out.flac"
        write_empty_midi(empty)
        write_dense(dense, 60)
        write_dense(long_dense, 1200)
        batch_folder, batch_out = scratch / "batch", scratch / "batch-out"
        batch_folder.mkdir()
        batch_out.mkdir()
        batch_inputs = []
        for i in range(100):
            batch_inputs.append(batch_folder / f"dense{i:03}.mid")
            shutil.copyfile(dense, batch_inputs[-1])

        repeat = args.repeat
        print(f"on {cores()} cores, fastest of {repeat} runs (of {max(2, repeat // 2)} for batches and long files)\n")

        # A fixed tail for both: without one, this renderer plays nothing of an empty file.
        startup_now, startup_before = timed_in_turn([render_command(now, empty, out, ["--tail", "2"]),
                                                     render_command(before, empty, out, ["--tail", "2"])], repeat * 2, [out])
        dense_now, dense_before, dense_fixed, dense_flac = timed_in_turn(
            [render_command(now, dense, out), render_command(before, dense, out), render_command(now, dense, out, ["--fixed-blocks"]),
             render_command(now, dense, flac_out)], repeat, [out, flac_out])

        def engine_time(*options):
            printed = subprocess.run([str(now / "benchmarks/quintarelo_render_engine_time"), str(dense), str(repeat), *options],
                                     check=True, stdout=subprocess.PIPE, text=True).stdout.split()
            return float(printed[0]) / 1000.0, printed[1]

        (engine_seconds, mixing_path), (engine_fixed_seconds, _) = engine_time(), engine_time("--fixed-blocks")
        batch_command = [str(now / RENDERER), "--plugin", str(now / BUNDLE)] + [str(p) for p in batch_inputs] + ["--out-dir", str(batch_out)]
        batch, batch_flac = timed_in_turn([batch_command, batch_command + ["--format", "flac"]], max(2, repeat // 2), [batch_out])
        one_job_cpu, one_job_seconds, default_jobs_seconds = one_job_against_default(batch_command, batch_out, repeat)
        long_now, long_before = timed_in_turn([render_command(now, long_dense, out), render_command(before, long_dense, out)],
                                              max(2, repeat // 2), [out])

        fluid = None
        if shutil.which("fluidsynth") and SOUND_FONT.exists():
            fluid = timed(["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-F", str(out), str(SOUND_FONT), str(dense)],
                          max(2, repeat // 2), [out])

        print("start-up, empty MIDI file (2 s rendered)")
        print(f"  this renderer                        {startup_now}")
        print(f"  baseline {args.baseline:<27} {startup_before}")
        print(f"dense 60-second file (about 62 s rendered, about 64 voices), processBlock on the {mixing_path} path")
        print(f"  whole process                        {dense_now}")
        print(f"  whole process, --fixed-blocks        {dense_fixed}")
        print(f"  whole process, into FLAC            {dense_flac}")
        print(f"  baseline whole process               {dense_before}")
        print(f"  processBlock alone, in-process       {engine_seconds * 1000:9.1f} ms")
        print(f"  the same, fixed blocks               {engine_fixed_seconds * 1000:9.1f} ms")
        print(f"batch of 100 dense files, --jobs {cores()}")
        print(f"  whole process                        {batch}")
        print(f"  whole process, into FLAC            {batch_flac}")
        print(f"  CPU time, --jobs 1 / --jobs {cores()}         {one_job_seconds:6.2f} / {default_jobs_seconds:6.2f} s (medians)")
        if fluid:
            print("fluidsynth 2, FluidR3 GM, reverb and chorus off, same dense file")
            print(f"  whole process                        {fluid}")
        print("largest resident size")
        print(f"  60 s / 1200 s rendered, this renderer {dense_now.memory:6.1f} / {long_now.memory:6.1f} MiB")
        print(f"  60 s / 1200 s rendered, baseline      {dense_before.memory:6.1f} / {long_before.memory:6.1f} MiB")

        print("\nratios (fastest runs)")
        ratio_line("start-up against the baseline's", startup_now.fastest / startup_before.fastest, "at most 0.33")
        ratio_line("dense whole process against processBlock alone", dense_now.fastest / engine_seconds, "at most 1.6")
        ratio_line("dense, blocks ending at events against fixed blocks", dense_now.fastest / dense_fixed.fastest, "at most 1.3")
        ratio_line("processBlock alone, blocks ending at events against fixed", engine_seconds / engine_fixed_seconds, "-")
        ratio_line("dense, FLAC against WAV", dense_flac.fastest / dense_now.fastest, "-")
        ratio_line("batch of 100, FLAC against WAV", batch_flac.fastest / batch.fastest, "-")
        ratio_line("baseline's dense whole process against processBlock alone", dense_before.fastest / engine_seconds, "was 3.3")
        ratio_line("batch throughput against single files (100 x single / batch)", 100 * dense_now.fastest / batch.fastest,
                   "at least 10 on 15 cores")
        ratio_line("batch CPU, --jobs 1 against the default (median of pairs)", one_job_cpu, "at most 1.3")
        if fluid:
            ratio_line("fluidsynth's dense render against this renderer's", fluid.fastest / dense_now.fastest, "-")
        ratio_line("memory at 1200 s against 60 s", long_now.memory / dense_now.memory, "flat: 1.0")
        crowded_tick(now, scratch, repeat)
        python_module(now, scratch, repeat * 3)


if __name__ == "__main__":
    main()
