#!/usr/bin/env bash
# Checks that a build's renderer, playing its own tree's VST 3 bundle, writes what the reference
# build's renderer writes with its own: the x86-64 tests tree's against this tree's, which runs
# under its processor's emulator. The demo groove and a dense file at an uneven tempo are
# rendered in blocks of several sizes, ending at every event and fixed, into 32-bit float WAV
# files, then into 24-bit WAV and FLAC files; the WAV files must be the same bytes, and the FLAC
# files decode, with the reference decoder, to the same samples (their encoders may choose other
# predictors).
# usage: same_renders_test.sh REFERENCE-RENDERER SOURCE-ROOT [EMULATOR AND ITS ARGUMENTS] RENDERER
set -euo pipefail

usage="usage: same_renders_test.sh REFERENCE-RENDERER SOURCE-ROOT [EMULATOR...] RENDERER"
reference=${1:?$usage}
root=${2:?$usage}
shift 2
tested=("$@")
[[ ${#tested[@]} -gt 0 ]] || { echo "$usage" >&2; exit 2; }

source "$root/tests/release/checks.sh"

needs_reference "$reference"

cp "$root/tools/demo/demo-groove.mid" "$scratch/groove.mid"
python3 "$root/tools/demo/write_grooves.py" dense "$scratch/dense.mid" --seconds 4 --bpm 137 >/dev/null

# One block size, one way of cutting blocks and one format of output, as options and a file name.
cases=()
for block in 1 64 1000 4096; do
    for blocks in at-events fixed-blocks; do
        cases+=("$block $blocks 32 wav")
    done
done
for blocks in at-events fixed-blocks; do
    cases+=("512 $blocks 24 wav" "512 $blocks 24 flac")
done

started=$SECONDS
compared=0

for input in groove dense; do
    for case in "${cases[@]}"; do
        read -r block blocks bits format <<<"$case"
        options=(--block "$block" --bits "$bits")
        [[ $blocks == fixed-blocks ]] && options+=(--fixed-blocks)
        name="$input-$block-$blocks-$bits.$format"

        for side in reference tested; do
            mkdir -p "$scratch/$side"
            program=("$reference")
            [[ $side == tested ]] && program=("${tested[@]}")

            if ! "${program[@]}" "${options[@]}" "$scratch/$input.mid" "$scratch/$side/$name" >"$scratch/$side.log" 2>&1; then
                cat "$scratch/$side.log" >&2
                fail "the $side renderer failed on $name"
                continue 2
            fi

            if [[ $format == flac ]]; then
                flac --decode --silent --force-raw-format --endian=little --sign=signed \
                    -o "$scratch/$side/$name.raw" "$scratch/$side/$name" || fail "flac could not decode the $side renderer's $name"
            fi
        done

        suffix=""
        [[ $format == flac ]] && suffix=.raw
        cmp "$scratch/reference/$name$suffix" "$scratch/tested/$name$suffix" >&2 || fail "$name differs (${options[*]})"
        compared=$((compared + 1))
    done
done

echo "$compared renders compared, byte for byte, in $((SECONDS - started)) s"
[[ $compared -eq $((2 * ${#cases[@]})) ]] || fail "compared $compared renders, not $((2 * ${#cases[@]}))"
finish
