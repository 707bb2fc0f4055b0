#!/usr/bin/env bash
# Checks that a build plays every MIDI scenario, in every case quintarelo_scenario_outputs plays,
# byte for byte as the reference build does: the x86-64 tests tree's program and bundle against
# this tree's, which runs under its processor's emulator. The outputs are compared as they are
# written, through pipes, without a copy on the disk; the first byte that differs is named as a
# case, a channel and a frame.
# usage: same_outputs_test.sh lv2|vst3 REFERENCE-PROGRAM PROGRAM [ITS EMULATOR AND ITS ARGUMENTS FIRST]...
set -euo pipefail

usage="usage: same_outputs_test.sh lv2|vst3 REFERENCE-PROGRAM [EMULATOR...] PROGRAM"
format=${1:?$usage}
reference=${2:?$usage}
shift 2
tested=("$@")
[[ ${#tested[@]} -gt 0 ]] || { echo "$usage" >&2; exit 2; }

source "$(dirname "${BASH_SOURCE[0]}")/../release/checks.sh"

needs_reference "$reference"

mkfifo "$scratch/reference.pipe" "$scratch/tested.pipe"
started=$SECONDS

# Each program writes through a descriptor the shell opens on its pipe, so that the pipe ends with
# the program, however it ends, and cmp never waits on a writer that is gone.
"$reference" "$format" /dev/fd/3 3>"$scratch/reference.pipe" >"$scratch/reference.cases" 2>"$scratch/reference.log" &
reference_pid=$!
"${tested[@]}" "$format" /dev/fd/3 3>"$scratch/tested.pipe" >"$scratch/tested.cases" 2>"$scratch/tested.log" &
tested_pid=$!

compared=$(cmp "$scratch/reference.pipe" "$scratch/tested.pipe" 2>&1) && same=true || same=false

# Past a difference the rest is of no use. A program under Wine holds a reading end of its pipe
# itself, so that it never meets a broken pipe and would wait on the full pipe for ever.
if [[ $same == false ]]; then
    kill "$reference_pid" "$tested_pid" 2>/dev/null || true
fi

reference_status=0 tested_status=0
wait "$reference_pid" || reference_status=$?
wait "$tested_pid" || tested_status=$?
# A Windows program ends its lines with a carriage return and a line feed.
sed -i 's/\r$//' "$scratch/reference.cases" "$scratch/tested.cases"

if [[ $same == false ]]; then
    # cmp's "differ: byte N", counted from 1; the case is the last that starts before it.
    byte=$(sed -n 's/.* differ: byte \([0-9]*\),.*/\1/p' <<<"$compared")

    if [[ -n $byte ]]; then
        fail "the $format bundles' outputs differ: $(awk -v at=$((byte - 1)) '$1 <= at { start = $1; frames = $3; name = $4 }
            END { offset = int ((at - start) / 4); printf "%s first, in channel %d at frame %d", name, int (offset / frames), offset % frames }' \
            "$scratch/tested.cases")"
    else
        fail "the $format bundles' outputs differ: $compared"
    fi
fi

# Where cmp stopped at a difference, the programs end on a broken pipe or are ended (status 141 or 143).
for side in reference tested; do
    status_name=${side}_status
    if [[ ${!status_name} -ne 0 && ! ( $same == false && ( ${!status_name} -eq 141 || ${!status_name} -eq 143 ) ) ]]; then
        cat "$scratch/$side.log" >&2
        fail "the $side program ended with status ${!status_name}"
    fi
done

if [[ $same == true ]] && ! cmp -s "$scratch/reference.cases" "$scratch/tested.cases"; then
    fail "the two programs played other cases (< reference, > tested):"
    diff "$scratch/reference.cases" "$scratch/tested.cases" >&2 || true
fi


cases=$(wc -l <"$scratch/tested.cases")
[[ $cases -gt 0 || $same == false ]] || fail "no case was played"
bytes=$(awk 'END { print $1 + 4 * $2 * $3 }' "$scratch/tested.cases")
echo "$format: $cases cases, $bytes bytes of samples compared in $((SECONDS - started)) s"
finish
