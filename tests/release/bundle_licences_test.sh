#!/usr/bin/env bash
# Checks that the bundle carries the GPL and the samples' credits with their MIT notice, as they
# stand in the source tree: a copy of the bundle handed on alone must keep its licences.
set -euo pipefail

bundle=${1:?usage: bundle_licences_test.sh PATH/TO/Quintarelo.vst3 SOURCE-ROOT}
root=${2:?usage: bundle_licences_test.sh PATH/TO/Quintarelo.vst3 SOURCE-ROOT}
resources=$bundle/Contents/Resources
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# file in the bundle, its source, a line it must hold
checks=(
    "LICENSE|$root/LICENSE|GNU GENERAL PUBLIC LICENSE"
    "CREDITS.md|$root/resources/CREDITS.md|Permission is hereby granted, free of charge, to any person"
)

for check in "${checks[@]}"; do
    IFS='|' read -r name source phrase <<<"$check"
    copy=$resources/$name

    if [[ ! -f $copy ]]; then
        fail "no $name in $resources"
    elif ! cmp -s "$copy" "$source"; then
        fail "$copy differs from $source"
    elif ! grep -qF "$phrase" "$copy"; then
        fail "$copy does not hold \"$phrase\""
    else
        echo "$name: $(wc -c <"$copy") bytes, as in the source tree"
    fi
done

[[ $failures -eq 0 ]] || exit 1
echo "PASS"
