#!/usr/bin/env bash
# Checks that every unit whose rounding the output's bits hang on is compiled with contraction off:
# the plug-in's that include its mixing templates and the engine model, and the renderer's sample
# conversion. Then that the mixers in the built library, and the sample conversion
# in the built renderer, hold multiplies and adds and no fused multiply-add, whose single rounding
# would change the bits. A tree without the renderer (Windows') checks the plug-in's alone.
# usage: mixing_units_test.sh BUILD-DIR SOURCE-ROOT OBJDUMP LIBRARY [RENDERER]
set -euo pipefail

usage="usage: mixing_units_test.sh BUILD-DIR SOURCE-ROOT OBJDUMP LIBRARY [RENDERER]"
build=$(realpath "${1:?$usage}")
root=$(realpath "${2:?$usage}")
objdump=${3:?$usage}
library=${4:?$usage}
renderer=${5:-}

source "$root/tests/release/checks.sh"

commands=$build/compile_commands.json
[[ -f $commands ]] || { echo "FAIL: no $commands" >&2; exit 1; }

mapfile -t units < <(cd "$root" && grep -l '#include "VoiceGroupMixing.h"' plugin/*.cpp; echo tests/support/DrumEngineModel.cpp
                     ls tools/encode/SampleConversion.cpp tools/encode/StereoPacking*.cpp)

checked=()

for unit in "${units[@]}"; do
    compiled=$(python3 -c '
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"] == sys.argv[2]:
        print(entry.get("command") or " ".join(entry["arguments"]))' "$commands" "$root/$unit")

    # Another processor's mixer or conversion is not compiled here.
    [[ -n $compiled ]] || continue
    checked+=("$unit")

    while IFS= read -r command; do
        [[ " $command " == *" -ffp-contract=off "* ]] || fail "$unit is compiled without -ffp-contract=off: $command"
    done <<<"$compiled"
done

rounding_units=(plugin/MixingPath.cpp tests/support/DrumEngineModel.cpp)
[[ -z $renderer ]] || rounding_units+=(tools/encode/SampleConversion.cpp)

for unit in "${rounding_units[@]}"; do
    [[ " ${checked[*]} " == *" $unit "* ]] || fail "$unit, which rounds on every processor, is not compiled in $build"
done

# Checks the functions of the binary whose names, as the disassembler lists them demangled, the
# pattern matches: some are there, hold multiplies, and no fused multiply-add.
check_functions() {
    local what=$1 binary=$2 pattern=$3
    local functions names fused plain
    functions=$("$objdump" -d --no-show-raw-insn -C "$binary" | awk -v pattern="$pattern" '/^[0-9a-f]+ </ && $0 ~ pattern { on = 1; print; next } /^$/ { on = 0 } on')
    names=$(grep -cE '^[0-9a-f]+ <' <<<"$functions" || true)
    [[ $names -gt 0 ]] || { fail "no $what function in $binary"; return; }

    # x86-64 spells a fused multiply-add vfmadd…, vfmsub…, vfnmadd…; aarch64 fmadd, fmsub, fnmadd,
    # fnmsub, fmla, fmls.
    fused=$(grep -E $'\t''(vfn?m(add|sub)|fn?m(add|sub)|fml[as])[a-z0-9.]*\b' <<<"$functions" || true)
    [[ -z $fused ]] || fail "the $what functions hold fused multiply-adds: $(head -3 <<<"$fused")"

    plain=$(grep -cE $'\t''(v?mulp[sd]|fmul)\b' <<<"$functions" || true)
    [[ $plain -gt 0 ]] || fail "the $what functions hold no multiply: the disassembly is not what was looked for"
    echo "$names $what functions: $plain multiplies, no fused multiply-add"
}

echo "${#checked[@]} units with contraction off: ${checked[*]}"
check_functions mixing "$library" '^[0-9a-f]+ <mixVoiceGroup'
[[ -z $renderer ]] || check_functions "sample conversion" "$renderer" '<(void )?quintarelo::render::(\(anonymous namespace\)::)?(convertToIntegers|packStereo|toIntegers)'
finish
