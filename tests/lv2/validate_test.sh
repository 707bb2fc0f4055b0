#!/usr/bin/env bash
# Validates the bundle's turtle files against the LV2 schemas installed with lv2-dev.
# lv2_validate's exit status does not say whether it found errors (it is 0 with some of them), so
# its summary line is what counts.
set -euo pipefail

bundle=${1:?usage: validate_test.sh PATH/TO/Quintarelo.lv2}
files=("$bundle"/*.ttl)
[[ -f ${files[0]} ]] || { echo "FAIL: no turtle files in $bundle" >&2; exit 1; }

status=0
output=$(lv2_validate "${files[@]}" 2>&1) || status=$?
summary=$(grep -E '^Found [0-9]+ errors? among' <<<"$output" || true)

echo "lv2_validate on ${files[*]##*/}: ${summary:-no summary line} (exit status $status)"

if [[ $summary != "Found 0 errors among "* || $status -ne 0 ]]; then
    echo "FAIL: lv2_validate reports:" >&2
    echo "$output" >&2
    exit 1
fi

echo "PASS"
