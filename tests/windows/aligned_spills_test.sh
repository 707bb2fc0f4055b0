#!/usr/bin/env bash
# Checks that the DLL holds no aligned move of a 32-byte (ymm) value to or from memory. GCC keeps
# the Win64 stack aligned to 16 bytes only, yet spills 32-byte values there with aligned moves,
# which fault wherever the slot is not 32-byte aligned: the AVX2 mixer, the one unit built for more
# than SSE2, is assembled to write every aligned vector move as an unaligned one
# (-muse-unaligned-vector-move). JUCE is built for SSE2, so any ymm code is the mixer's.
# usage: aligned_spills_test.sh OBJDUMP DLL
set -euo pipefail

usage="usage: aligned_spills_test.sh OBJDUMP DLL"
objdump=${1:?$usage}
dll=${2:?$usage}

source "$(dirname "${BASH_SOURCE[0]}")/../release/checks.sh"

[[ -f $dll ]] || { echo "FAIL: no DLL at $dll" >&2; exit 1; }
"$objdump" -d --no-show-raw-insn "$dll" | grep -E $'\t''v[a-z0-9]+ .*%ymm' >"$scratch/ymm" || true

[[ -s $scratch/ymm ]] || fail "no instruction on a ymm register: the AVX2 mixer is missing, or the disassembly is not what was looked for"

# vmovaps, vmovapd, vmovdqa, vmovdqa32, vmovdqa64, vmovntdqa and the like, with a memory operand.
aligned=$(grep -E $'\t''v(movap[sd]|movdqa(32|64)?|movntdqa|movntp[sd]|movntdq)[[:space:]].*\(' "$scratch/ymm" || true)
[[ -z $aligned ]] || fail "aligned 32-byte moves to or from memory: $(head -3 <<<"$aligned")"

echo "$(wc -l <"$scratch/ymm") instructions on ymm registers, none an aligned move to or from memory"
finish
