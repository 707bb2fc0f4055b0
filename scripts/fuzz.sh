#!/usr/bin/env bash
# Builds the two fuzzers with clang and their sanitizers in build/fuzz (the fuzz preset): the
# processor's, and the renderer's MIDI reader's. Runs the fuzz tree's tests, which replay each
# committed corpus once and check the processor fuzzer's guarded channels, then fuzzes each for
# SECONDS (default 60) from a copy of its corpus in the build folder. Fails on any crash,
# sanitizer report or failed check; the input that caused it lands in build/fuzz/crashes.
set -euo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"

"$root/scripts/install-packages.sh" --tests

started=$(date +%s)
(cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz --parallel "$(nproc)")
build_seconds=$(( $(date +%s) - started ))
echo "Build of build/fuzz: $build_seconds s"

(cd "$root" && "$root/scripts/without-leftovers.py" ctest --preset fuzz)

crashes="$build/crashes"
mkdir -p "$crashes"

# Without -print_funcs=0 the fuzzer names each function it newly covers through the sanitizer's
# symbolizer, a process of its own that ends only after the fuzzer, when its pipe closes.
options=(-artifact_prefix="$crashes/" -timeout=10 -max_len=4096 -print_final_stats=1 -print_funcs=0)

# Runs a fuzzer with its output in a log; shows the log's end and fails if the fuzzer did, or left
# a process running.
run_fuzzer () {
    local fuzzer=$1 log=$2
    shift 2
    local status=0
    "$root/scripts/without-leftovers.py" "$fuzzer" "${options[@]}" "$@" >"$log" 2>&1 || status=$?

    if [[ $status -ne 0 ]]; then
        tail -n 60 "$log"
        echo "The fuzzer failed (exit $status); the input that did it is in $crashes/, the whole log in $log" >&2
        exit "$status"
    fi
}

# Fuzzes from the working copy of the committed corpus, which also gets any extra seeds named
# after the name and the corpus.
fuzz () {
    local name=$1 committed=$2
    shift 2
    local fuzzer="$build/tests/fuzz/quintarelo_${name}_fuzzer"
    local corpus="$build/$(basename "$committed")"
    local log="$build/$name-fuzz.log"
    mkdir -p "$corpus"
    cp "$committed"/* "$@" "$corpus/"

    echo "The ${name//_/ } fuzzer: fuzzing for $seconds s"
    run_fuzzer "$fuzzer" "$log" -max_total_time="$seconds" "$corpus"

    local last_status
    last_status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    final_stat () { sed -n "s/^stat::$1: *//p" "$log" | tail -n 1; }

    echo "Executions: $(final_stat number_of_executed_units), $(final_stat average_exec_per_sec) per second"
    echo "Coverage: $(grep -oE 'cov: [0-9]+ ft: [0-9]+' <<<"$last_status" || echo none), corpus $(ls "$corpus" | wc -l) inputs"
}

fuzz processor "$root/tests/fuzz/corpus"
# The demo groove, a real file of many events, is one more seed for the MIDI reader.
fuzz midi_reader "$root/tests/fuzz/midi-corpus" "$root/tools/demo/demo-groove.mid"
