#!/usr/bin/env bash
# A batch split into a Slurm job array on a one-node cluster of the test's own (slurm_cluster.sh):
# four tasks of render-shares.sbatch over one list of a dozen MIDI files write together the very
# files that one machine's batch of that list writes, each task the files at its positions K,
# K + 4, K + 8 of the list. One task submitted again alone with --skip-existing renders the file
# its share lacks and keeps the others. Needs root, as slurmd does to run a task as the user who
# submitted it, and a cgroup file system, which slurmd needs; without either it skips itself.
# usage: job_array_test.sh RENDERER WRITE_GROOVES
set -euo pipefail

usage="usage: job_array_test.sh RENDERER WRITE_GROOVES"
renderer=$(realpath "${1:?$usage}")
write_grooves=$(realpath "${2:?$usage}")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tasks=4
options=(--tail 0.5)

# Milliseconds since the epoch; and since such a moment, in seconds to a tenth.
now() {
    local microseconds=${EPOCHREALTIME//[.,]/}
    echo $((microseconds / 1000))
}
since() {
    local milliseconds=$(($(now) - $1))
    printf '%d.%d s' $((milliseconds / 1000)) $((milliseconds % 1000 / 100))
}

fail() {
    if [[ -n ${slurm_folder:-} ]]; then
        show_slurm_logs
        tail -n 20 logs/* >&2 2>/dev/null || true
    fi
    echo "FAIL: $*" >&2
    exit 1
}

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: slurmd needs root to run each task as the user who submitted it"
    exit 77
fi

source "$here/slurm_cluster.sh"

if reason=$(slurmd_lacks); then
    echo "SKIP: $reason"
    exit 77
fi

for program in munged mungekey slurmctld slurmd sbatch squeue sinfo scancel scontrol; do
    command -v "$program" >/dev/null || fail "$program is not installed (packages slurm-wlm and munge)"
done

started=$(now)
work=$(mktemp -d)
# A daemon that had to be killed fails the test, even one that passed.
finish() {
    local status=$?
    stop_slurm_cluster || status=1
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT
# munged wants every folder above its socket searchable by all.
chmod 755 "$work"
cd "$work"
mkdir corpus whole out logs

# A dozen dense grooves of 0.25 to 3 s at tempi of 60 to 203 bpm, listed out of the order of their
# names, by relative paths: each task reads them from the folder sbatch was run in.
lengths=(0.3 3 0.4 1.2 0.25 2.5 0.8 0.5 1.6 0.6 2 1)
for i in "${!lengths[@]}"; do
    python3 "$write_grooves" dense "corpus/groove-$i.mid" --seconds "${lengths[i]}" --bpm $((60 + 13 * i)) >/dev/null
done
list=()
for i in 7 2 11 0 5 9 3 10 1 8 4 6; do
    list+=("corpus/groove-$i.mid")
done
printf '%s\n' "${list[@]}" >list

"$renderer" "${options[@]}" --files-from list --out-dir whole >/dev/null </dev/null ||
    fail "one machine's batch of the list failed"
written=$(find whole -type f | wc -l)
[[ $written -eq ${#list[@]} ]] || fail "one machine's batch wrote $written files, not ${#list[@]}"

cluster_started=$(now)
start_slurm_cluster "$work/cluster" "$tasks"
echo "A one-node cluster of $tasks processors up in $(since "$cluster_started")"
# The job script runs the renderer by its name, as an installed one; sbatch hands the tasks PATH.
PATH=$(dirname "$renderer"):$PATH

# usage: run_array ARRAY TASKS [OPTION...]: submits the job script as the TASKS tasks that ARRAY
# names and waits for them all; fails unless each completed with exit status 0.
run_array() {
    local array=$1 count=$2 job submitted ends
    submitted=$(now)
    job=$(sbatch --parsable --array="$array" --output="logs/%a.out" "$here/../../tools/cluster/render-shares.sbatch" \
        "$tasks" list out "${options[@]}" "${@:3}" </dev/null) || fail "sbatch refused the array $array"
    wait_for_slurm_job "$job" 60 || fail "the array $array did not finish"
    echo "The array $array done $(since "$submitted") after its submission"

    ends=$(scontrol --oneliner show job "$job" | sed 's/.* JobState=\([A-Z_]*\) .* ExitCode=\([0-9:]*\) .*/\1 \2/' | sort | uniq -c | xargs)
    [[ $ends == "$count COMPLETED 0:0" ]] || fail "the tasks of the array $array ended as: $ends"
}

# usage: written_by TASK: the names of the files the task's log reports rendered, one a line.
written_by() {
    sed -n 's|^.*/out/\([^:]*\): [0-9.]* s at .*|\1|p' "logs/$1.out"
}

run_array "0-$((tasks - 1))" "$tasks"

for ((task = 0; task < tasks; ++task)); do
    expected=$(for ((i = task; i < ${#list[@]}; i += tasks)); do basename "${list[i]}" .mid; done | sed 's/$/.wav/' | sort)
    [[ $(written_by "$task" | sort) == "$expected" ]] ||
        fail "task $task wrote $(written_by "$task" | xargs), not its share $(xargs <<<"$expected")"
done
diff --recursive --brief whole out || fail "the tasks' files together differ from one machine's batch"

# Task 2 loses the first file of its share; submitted alone, it renders that one again.
lost=$(basename "${list[2]}" .mid).wav
kept=$(basename "${list[6]}" .mid).wav
kept_inode=$(stat --format=%i "out/$kept")
rm "out/$lost"
run_array 2 1 --skip-existing
[[ $(written_by 2) == "$lost" ]] || fail "task 2 resumed wrote $(written_by 2 | xargs), not $lost alone"
[[ $(stat --format=%i "out/$kept") == "$kept_inode" ]] || fail "task 2 resumed replaced $kept, which it had"
diff --recursive --brief whole out || fail "after task 2 resumed, the tasks' files differ from one machine's batch"

echo "PASS: ${#list[@]} files in $tasks tasks, byte for byte one machine's batch, $(since "$started") in all"
