# Sourced by the cluster test after past_one_machine.sh: a one-node Slurm cluster of the test's
# own, run as plain processes (munged, slurmctld and slurmd, each in the foreground, in the
# background of the test) with all their files in a private folder, and nothing in /etc, /run or
# /var. Slurm's commands find it through SLURM_CONF, which start_slurm_cluster exports.

# The daemons live in sbin, which a CI runner's PATH may lack.
export PATH=$PATH:/usr/sbin

slurm_folder=
# munged, slurmctld, slurmd: stopped in the reverse order.
slurm_daemons=()

# usage: slurmd_lacks: prints what slurmd needs that this machine lacks, if anything, and fails
# where nothing is lacking. slurmd sets up its cgroup plugin whatever its configuration says, and
# stops where no cgroup file system is mounted at /sys/fs/cgroup (version 2) or in it (version 1,
# in a tmpfs there): in a chroot that mounts a fresh sysfs, for one. Each folder's file system is
# the one slurmd finds there, a mount over it included.
slurmd_lacks() {
    local found
    found=$(stat --file-system --format=%T /sys/fs/cgroup /sys/fs/cgroup/*/ 2>/dev/null) || true
    [[ $found == cgroup2fs* || ($found == tmpfs$'\n'* && $found == *$'\n'cgroupfs*) ]] && return 1
    echo "slurmd needs a cgroup file system at /sys/fs/cgroup, and none is mounted there (its file system: ${found%%$'\n'*})"
}

# usage: show_slurm_logs: the end of each daemon's log, for a failure.
show_slurm_logs() {
    local log
    for log in "$slurm_folder"/*.log; do
        echo "--- $(basename "$log"):" >&2
        tail -n 30 "$log" >&2
    done
}

# usage: start_slurm_cluster FOLDER CPUS: one node of CPUS processors, whatever this machine has,
# in the partition "test", with its files in FOLDER, which it makes. Every folder above FOLDER must
# be searchable by all, as munged requires of its socket's. Returns once the node is idle; fails,
# showing the logs, when it is not within 20 s.
start_slurm_cluster() {
    slurm_folder=$1
    local cpus=$2 controller_port node_port deadline=$((SECONDS + 20))
    read -r controller_port node_port < <(free_ports 2)

    mkdir -p "$slurm_folder/munge" "$slurm_folder/state" "$slurm_folder/spool"
    chmod 755 "$slurm_folder" "$slurm_folder/munge"
    mungekey --create --keyfile="$slurm_folder/munge.key"
    munged --foreground --socket="$slurm_folder/munge/socket" --key-file="$slurm_folder/munge.key" \
        --pid-file="$slurm_folder/munged.pid" --seed-file="$slurm_folder/munged.seed" \
        >"$slurm_folder/munged.log" 2>&1 &
    slurm_daemons+=($!)

    # - Both host names and the address fixed, so that nothing looks a host up.
    # - Processes followed through /proc and tasks left where they start: no cgroups needed.
    # - The node may declare more processors than the machine has, and each task takes one of
    #   them rather than the whole node, so that the tasks of an array run at once.
    # - Batch jobs scheduled as soon as they are submitted, not up to 3 s later.
    # - No log files: in the foreground the daemons log to stderr.
    # - An empty plug-in stack rather than the system's.
    : >"$slurm_folder/plugstack.conf"
    cat >"$slurm_folder/slurm.conf" <<EOF
ClusterName=quintarelo
SlurmctldHost=localhost(127.0.0.1)
NodeName=node0 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=node0 Default=YES MaxTime=INFINITE State=UP
SlurmctldPort=$controller_port
SlurmdPort=$node_port
AuthInfo=socket=$slurm_folder/munge/socket
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SlurmdParameters=config_overrides
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerParameters=batch_sched_delay=0
ReturnToService=2
StateSaveLocation=$slurm_folder/state
SlurmdSpoolDir=$slurm_folder/spool
SlurmctldPidFile=$slurm_folder/slurmctld.pid
SlurmdPidFile=$slurm_folder/slurmd.pid
PlugStackConfig=$slurm_folder/plugstack.conf
EOF
    export SLURM_CONF=$slurm_folder/slurm.conf

    until [[ -S $slurm_folder/munge/socket ]]; do
        if ! kill -0 "${slurm_daemons[0]}" 2>/dev/null || ((SECONDS > deadline)); then
            show_slurm_logs
            echo "FAIL: munged did not open its socket" >&2
            return 1
        fi
        sleep 0.05
    done

    slurmctld -D -i -f "$SLURM_CONF" >"$slurm_folder/slurmctld.log" 2>&1 &
    slurm_daemons+=($!)
    slurmd -D -f "$SLURM_CONF" -N node0 >"$slurm_folder/slurmd.log" 2>&1 &
    slurm_daemons+=($!)

    until [[ $(timeout 5 sinfo --noheader --format=%T 2>/dev/null) == idle ]]; do
        if ((SECONDS > deadline)); then
            show_slurm_logs
            echo "FAIL: the one-node Slurm cluster did not come up within 20 s" >&2
            return 1
        fi
        sleep 0.1
    done
}

# usage: hold_slurm_jobs: jobs submitted from now on wait in the queue; release_slurm_jobs: every
# job waiting that may run starts, all in one pass of the scheduler.
hold_slurm_jobs() {
    scontrol update PartitionName=test State=DOWN
}
release_slurm_jobs() {
    scontrol update PartitionName=test State=UP
}

# usage: slurm_job_ends JOB_ID: how the job's tasks ended, counted, as "4 COMPLETED 0:0".
slurm_job_ends() {
    scontrol --oneliner show job "$1" | sed 's/.* JobState=\([A-Z_]*\) .* ExitCode=\([0-9:]*\) .*/\1 \2/' | sort | uniq -c | xargs
}

# usage: slurm_job_field JOB_ID FIELD: the field of the job's record, "(null)" for none.
slurm_job_field() {
    scontrol --oneliner show job "$1" | sed -n "s/.* $2=\([^ ]*\).*/\1/p" | head -n 1
}

# usage: nothing_queued [SQUEUE_OPTION...]: whether squeue answers, and lists no job.
nothing_queued() {
    local jobs
    jobs=$(timeout 5 squeue --noheader "$@" 2>&1) && [[ -z $jobs ]]
}

# usage: wait_for_slurm_job JOB_ID SECONDS: returns once squeue no longer lists the job (every task
# of an array); fails when it still does after SECONDS.
wait_for_slurm_job() {
    local job=$1 deadline=$((SECONDS + $2))
    until nothing_queued --jobs="$job"; do
        ((SECONDS > deadline)) && echo "FAIL: job $job still queued or running after $2 s" >&2 && return 1
        sleep 0.05
    done
}

# usage: stop_slurm_cluster: cancels every job and waits until none is queued and their step
# daemons, which live outside slurmd, have closed their sockets; then stops slurmd, slurmctld and
# munged. The daemons' TERM alone would leave the steps and their tasks running. A daemon still up
# 10 s after its TERM is killed, and the return status says so.
stop_slurm_cluster() {
    local deadline=$((SECONDS + 30)) i status=0

    if [[ ${#slurm_daemons[@]} -eq 3 ]] && kill -0 "${slurm_daemons[1]}" 2>/dev/null; then
        timeout 5 scancel --user="$(id -un)" 2>/dev/null || true

        until nothing_queued && [[ -z $(find "$slurm_folder/spool" -type s) ]]; do
            if ((SECONDS > deadline)); then
                echo "FAIL: jobs or their steps were still there 30 s after scancel" >&2
                status=1
                break
            fi
            sleep 0.1
        done
    fi

    for ((i = ${#slurm_daemons[@]} - 1; i >= 0; --i)); do
        kill "${slurm_daemons[i]}" 2>/dev/null || continue
        deadline=$((SECONDS + 10))

        while kill -0 "${slurm_daemons[i]}" 2>/dev/null && ((SECONDS <= deadline)); do
            sleep 0.05
        done

        if kill -0 "${slurm_daemons[i]}" 2>/dev/null; then
            echo "FAIL: $(ps -o args= -p "${slurm_daemons[i]}") still ran 10 s after its TERM: killed" >&2
            kill -KILL "${slurm_daemons[i]}" 2>/dev/null || true
            status=1
        fi
        wait "${slurm_daemons[i]}" 2>/dev/null || true
    done

    slurm_daemons=()
    return "$status"
}
