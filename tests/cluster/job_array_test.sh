#!/usr/bin/env bash
# The Slurm recipe of docs/renderer.md ("A Slurm job array") run as the docs print it, with an N of
# its own, on a one-node cluster of the test's own (slurm_cluster.sh), over a dozen grooves. The
# renderer, its bundle and the job script are installed as the main command installs them, into a
# home folder of the test's own; the docs print that job script, less most of its comments.
# - The cluster has a processor for every task and one more, and holds the recipe's jobs until
#   all are submitted: a resume that did not wait for its array would start beside it.
# - The array's files are byte for byte one machine's batch of the list, each written by the task
#   whose share holds it, and the resume waited for the array and kept every file.
# - A file of task 2's share is then lost, and the recipe's resume, submitted again alone, renders
#   that one and keeps the others.
# Needs root, as slurmd does to run a task as the user who submitted it, and a cgroup file system,
# which slurmd needs; without either it skips itself.
# usage: job_array_test.sh SOURCE_ROOT VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/past_one_machine.sh"
source "$here/slurm_cluster.sh"
set_up_recipe_test "$@"
tasks=4

[[ $(id -u) -eq 0 ]] || skip "slurmd needs root to run each task as the user who submitted it"
if reason=$(slurmd_lacks); then
    skip "$reason"
fi

for program in munged mungekey slurmctld slurmd sbatch squeue sinfo scancel scontrol; do
    command -v "$program" >/dev/null || fail "$program is not installed (packages slurm-wlm and munge)"
done

show_failure_logs() {
    if [[ -n ${slurm_folder:-} ]]; then
        show_slurm_logs
    fi
    tail -n 20 slurm-*.out >&2 2>/dev/null || true
}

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

install_in_test_home "$work/home"
[[ -f $HOME/.local/share/quintarelo/render-shares.sbatch ]] ||
    fail "the main command's install put no job script in ~/.local/share/quintarelo"
diff <(docs_code_block "A Slurm job array" 1 | grep -v '^# ') \
    <(grep -v '^# ' "$HOME/.local/share/quintarelo/render-shares.sbatch") >&2 ||
    fail "the job script printed in docs/renderer.md (<) is not the installed one (>), less comments"
commands=$(recipe_commands "A Slurm job array" 2 N)

# The folder the jobs are submitted from, which holds the list, the grooves it names by relative
# paths, the outputs and the tasks' logs.
mkdir "$work/shared"
cd "$work/shared"
write_corpus
batch_on_one_machine "$work/whole"

cluster_started=$(now)
start_slurm_cluster "$work/cluster" $((tasks + 1))
echo "A one-node cluster of $((tasks + 1)) processors up in $(since "$cluster_started")"

# usage: run_recipe COMMANDS [VARIABLE=VALUE...]: runs the commands with N and the variables given,
# then every job they submitted. Sets array to the array's job id (the recipe's jobid) and resume
# to the last job submitted.
run_recipe() {
    local submitted run_started
    run_started=$(now)
    hold_slurm_jobs
    submitted=$(env N="$tasks" "${@:2}" bash -euo pipefail -c "$1"$'\necho "array ${jobid:-}"' </dev/null) ||
        fail "the recipe's commands failed: $submitted"
    array=$(sed -n 's/^array //p' <<<"$submitted")
    resume=$(sed -n 's/^Submitted batch job //p' <<<"$submitted")
    [[ -n $array && -n $resume ]] || fail "the recipe submitted no array and resume: $submitted"
    # Held, both wait; the resume for every task of the array, where it would else start with them.
    [[ $(slurm_job_field "$resume" Dependency) == "afterany:${array}_*(unfulfilled)" ]] ||
        fail "the resume does not wait for every task of its array, but for: $(slurm_job_field "$resume" Dependency)"
    release_slurm_jobs

    wait_for_slurm_job "$array" 60 || fail "the array did not finish"
    wait_for_slurm_job "$resume" 60 || fail "the resume did not finish"
    echo "The recipe's jobs done $(since "$run_started") after its commands began"
    [[ $(slurm_job_ends "$resume") == "1 COMPLETED 0:0" ]] || fail "the resume ended as: $(slurm_job_ends "$resume")"
}

run_recipe "$commands"
[[ $(slurm_job_ends "$array") == "$tasks COMPLETED 0:0" ]] || fail "the array's tasks ended as: $(slurm_job_ends "$array")"

for ((task = 0; task < tasks; ++task)); do
    log=slurm-${array}_$task.out
    [[ $(written_in "$log" | sort) == "$(share_of "$task" "$tasks")" ]] ||
        fail "task $task wrote $(written_in "$log" | xargs), not its share $(share_of "$task" "$tasks" | xargs)"
done

log=slurm-${resume}_2.out
[[ -z $(written_in "$log") && $(kept_in "$log" | sort) == "$(share_of 2 "$tasks")" ]] ||
    fail "the resume did not wait for its array: it wrote $(written_in "$log" | xargs) and kept $(kept_in "$log" | xargs)"
diff --recursive --brief "$work/whole" renders || fail "the array's files differ from one machine's batch"

# Task 2 loses the first file of its share. The recipe's lines but the array's submission submit
# the resume alone, after the array above.
lost=$(basename "${corpus_list[2]}" .mid).wav
kept=$(basename "${corpus_list[6]}" .mid).wav
kept_inode=$(stat --format=%i "renders/$kept")
rm "renders/$lost"
run_recipe "$(grep -v '^jobid=' <<<"$commands")" jobid="$array"

log=slurm-${resume}_2.out
[[ $(written_in "$log") == "$lost" ]] || fail "the resume submitted alone wrote $(written_in "$log" | xargs), not $lost alone"
[[ $(stat --format=%i "renders/$kept") == "$kept_inode" ]] || fail "the resume submitted alone replaced $kept, which it had"
diff --recursive --brief "$work/whole" renders || fail "after the resume, the files differ from one machine's batch"

echo "PASS: ${#corpus_list[@]} files in $tasks tasks and a resume, byte for byte one machine's batch, $(since "$started") in all"
