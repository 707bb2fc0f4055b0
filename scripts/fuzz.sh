#!/usr/bin/env bash
# Builds the processor fuzzer with clang and its sanitizers in build/fuzz (the fuzz preset),
# replays the committed corpus once, then fuzzes for SECONDS (default 60) from a copy of it in the
# build folder. Fails on any crash, sanitizer report or failed check; the input that caused it
# lands in build/fuzz/crashes.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"

"$root/scripts/install-packages.sh" --tests

started=$(date +%s)
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --parallel "$(nproc)")
build_seconds=$(( $(date +%s) - started ))

fuzzer="$build/tests/fuzz/quintarelo_processor_fuzzer"
corpus="$build/corpus"
crashes="$build/crashes"
mkdir -p "$corpus" "$crashes"
cp "$root"/tests/fuzz/corpus/* "$corpus/"

# Without -print_funcs=0 the fuzzer names each function it newly covers through the sanitizer's
# symbolizer, a process of its own that ends only after the fuzzer, when its pipe closes.
options=(-artifact_prefix="$crashes/" -timeout=10 -max_len=4096 -print_final_stats=1 -print_funcs=0)

# Runs the fuzzer with its output in a log; shows the log's end and fails if the fuzzer did, or left
# a process running.
run_fuzzer () {
    local log=$1
    shift
    local status=0
    "$root/scripts/without-leftovers.py" "$fuzzer" "${options[@]}" "$@" >"$log" 2>&1 || status=$?

    if [[ $status -ne 0 ]]; then
        tail -n 60 "$log"
        echo "The fuzzer failed (exit $status); the input that did it is in $crashes/, the whole log in $log" >&2
        exit "$status"
    fi
}

echo "Replaying the committed corpus"
run_fuzzer "$build/replay.log" -runs=0 "$root/tests/fuzz/corpus"
grep -E '^#[0-9]+[[:space:]]+DONE' "$build/replay.log"

echo "Fuzzing for $seconds s"
log="$build/fuzz.log"
run_fuzzer "$log" -max_total_time="$seconds" "$corpus"

last_status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
final_stat () { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }

echo "Build of build/fuzz: $build_seconds s"
echo "Executions: $(final_stat number_of_executed_units), $(final_stat average_exec_per_sec) per second"
echo "Coverage: $(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$last_status" || echo none), corpus $(ls "$corpus" | wc -l) inputs"
