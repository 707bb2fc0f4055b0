#!/usr/bin/env bash
# Checks that the packages are reproducible: clones the current commit (what is committed, not the
# working tree) into two folders of different paths, runs the README's main command,
# scripts/build-and-install.sh, in the first (for the amd64 packages, whose tree that command
# builds), then scripts/package.sh in both, and compares each package of one with the same
# package of the other byte for byte (the instrument's and, where the tree builds the Python
# module, its package). Prints the time each step took and, when they differ, which files do.
# The clones' home folder, where the main command installs the bundles, is one of their own; both
# are removed afterwards, with it. With --arch arm64, the packages compared are the arm64 ones; with
# --arch windows, the Windows bundle's zips.
# usage: reproducibility-check.sh [--arch amd64|arm64|windows]
set -euo pipefail

package_options=("$@")

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

first=$work/first
second=$work/clones/at/another/depth
mkdir -p "$work/home" "$(dirname "$second")"

timed() {
    local started=$SECONDS
    "$@" >"$work/step.log" 2>&1 || {
        tail -n 40 "$work/step.log" >&2
        echo "FAIL: $*" >&2
        exit 1
    }
    echo "$(( SECONDS - started )) s: ${*/#$work\//}"
}

started=$SECONDS

for clone in "$first" "$second"; do
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
done

echo "Commit $(git -C "$root" rev-parse --short HEAD) in $first and $second, on $(nproc) cores"
# The main command's build is the amd64 package's tree; the other architectures' trees are apart.
if [[ ${package_options[*]:-} == "" || ${package_options[*]} == "--arch amd64" ]]; then
    HOME=$work/home timed bash "$first/scripts/build-and-install.sh"
fi
HOME=$work/home timed bash "$first/scripts/package.sh" "${package_options[@]}"
HOME=$work/home timed bash "$second/scripts/package.sh" "${package_options[@]}"

# The packages' paths in each clone, which package.sh prints last, one a line.
mapfile -t packages < <(grep -E '^build/[^ ]+\.(deb|zip)$' "$work/step.log")
[[ ${#packages[@]} -gt 0 ]] || { echo "FAIL: package.sh named no package" >&2; exit 1; }

for deb in "${packages[@]}"; do
    if ! cmp -s "$first/$deb" "$second/$deb"; then
        for clone in "$first" "$second"; do
            if [[ $deb == *.zip ]]; then
                python3 -m zipfile -e "$clone/$deb" "$clone/unpacked"
            else
                dpkg-deb -R "$clone/$deb" "$clone/unpacked"
            fi
        done
        echo "FAIL: the two packages $deb differ; these files in them:" >&2
        (cd "$first/unpacked" && find . -type f -print0 | sort -z | while IFS= read -r -d '' file; do
            cmp -s "$file" "$second/unpacked/$file" || echo "    $file" >&2
        done)
        exit 1
    fi

    echo "PASS: the same package $deb, $(stat -c %s "$first/$deb") bytes"
done

echo "PASS: $(( SECONDS - started )) s"
