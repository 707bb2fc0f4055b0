#!/usr/bin/env bash
# Checks that every unit that mixes, the plug-in's that include its mixing templates and the engine
# model, is compiled with contraction off, and that the mixers in the built library hold multiplies
# and adds and no fused multiply-add, whose single rounding would change the bits.
# usage: mixing_units_test.sh BUILD-DIR SOURCE-ROOT OBJDUMP LIBRARY
set -euo pipefail

usage="usage: mixing_units_test.sh BUILD-DIR SOURCE-ROOT OBJDUMP LIBRARY"
build=$(realpath "${1:?$usage}")
root=$(realpath "${2:?$usage}")
objdump=${3:?$usage}
library=${4:?$usage}

source "$root/tests/release/checks.sh"

commands=$build/compile_commands.json
[[ -f $commands ]] || { echo "FAIL: no $commands" >&2; exit 1; }

mapfile -t units < <(cd "$root" && grep -l '#include "VoiceGroupMixing.h"' plugin/*.cpp; echo tests/support/DrumEngineModel.cpp)

checked=()

for unit in "${units[@]}"; do
    compiled=$(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"] == sys.argv[2]:
        print(entry.get("command") or " ".join(entry["arguments"]))' "$commands" "$root/$unit")

    # Another processor's mixer is not compiled here.
    [[ -n $compiled ]] || continue
    checked+=("$unit")

    while IFS= read -r command; do
        [[ " $command " == *" -ffp-contract=off "* ]] || fail "$unit is compiled without -ffp-contract=off: $command"
    done <<<"$compiled"
done

for unit in plugin/VoiceEngine.cpp tests/support/DrumEngineModel.cpp; do
    [[ " ${checked[*]} " == *" $unit "* ]] || fail "$unit, which mixes on every processor, is not compiled in $build"
done

# Every function whose name starts mixVoiceGroup, as the disassembler lists it.
mixers=$("$objdump" -d --no-show-raw-insn -C "$library" | awk '/^[0-9a-f]+ <mixVoiceGroup/ { on = 1; print; next } /^$/ { on = 0 } on')
names=$(grep -o '<mixVoiceGroup[A-Za-z0-9]*' <<<"$mixers" | tr -d '<' | sort -u | paste -sd ' ')
[[ -n $names ]] || fail "no mixVoiceGroup function in $library"

# x86-64 spells a fused multiply-add vfmadd…, vfmsub…, vfnmadd…; aarch64 fmadd, fmsub, fnmadd,
# fnmsub, fmla, fmls.
fused=$(grep -E $'\t''(vfn?m(add|sub)|fn?m(add|sub)|fml[as])[a-z0-9.]*\b' <<<"$mixers" || true)
[[ -z $fused ]] || fail "the mixers hold fused multiply-adds: $(head -3 <<<"$fused")"

plain=$(grep -cE $'\t''(v?mulps|fmul)\b' <<<"$mixers" || true)
[[ $plain -gt 0 ]] || fail "the mixers hold no multiply: the disassembly is not what was looked for"

echo "${#checked[@]} units with contraction off: ${checked[*]}; mixers $names: $plain multiplies, no fused multiply-add"
finish
