#!/bin/bash
# One task's share of a list of MIDI files, rendered into a folder: submit it as an array of N
# tasks numbered from 0, each given the same N, list and folder; further arguments are the
# renderer's options. N is given, not read from the array, so that one task submitted again
# alone (with --skip-existing, to resume it) still renders its own share. Slurm runs it with the
# environment it was submitted with, whose PATH must lead to quintarelo-render.
# usage: sbatch --array=0-$((N - 1)) render-shares.sbatch N LIST OUT_DIR [OPTION...]
#SBATCH --job-name=quintarelo-render
set -euo pipefail
exec quintarelo-render --shard "$SLURM_ARRAY_TASK_ID/$1" --files-from "$2" --out-dir "$3" "${@:4}"
