#!/usr/bin/env bash
# Checks that a bundle carries the GPL and the samples' credits with their MIT notice, as they
# stand in the source tree: a copy of the bundle handed on alone must keep its licences. The folder
# is the one in the bundle that holds them (Contents/Resources in a VST 3, the top of an LV2).
set -euo pipefail

usage="usage: bundle_licences_test.sh FOLDER-IN-THE-BUNDLE SOURCE-ROOT"
resources=${1:?$usage}
root=${2:?$usage}

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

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

finish
