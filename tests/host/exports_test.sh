#!/usr/bin/env bash
# Checks what a bundle's library exports: exactly the given entry points, with --kit-resources also
# the embedded resources of the kit's manifest and their lookup, nothing else of its own, and no
# symbol left for the host's loader to resolve; and that a host's unloading leaves it mapped, for
# JUCE's threads that are still on their way out. NM and LDD name other tools than nm and ldd -r, as
# for a library built for another processor (LDD then runs quintarelo_load_now under the emulator).
set -euo pipefail

usage="usage: exports_test.sh LIBRARY [--kit-resources PATH/TO/kit-manifest.txt] SYMBOL..."
library=${1:?$usage}
shift
[[ -f $library ]] || { echo "FAIL: no library at $library" >&2; exit 1; }

symbols=()

if [[ ${1:-} == --kit-resources ]]; then
    manifest=${2:?$usage}
    shift 2

    # A file's resource name drops what cannot be in an identifier and turns dots into underscores.
    mapfile -t symbols < <(awk '/^[0-9]/ { name = $2; gsub(/\./, "_", name); gsub(/[^A-Za-z0-9_]/, "", name); print "BinaryData::" name }' "$manifest")
    symbols+=("BinaryData::getNamedResource(char const*, int&)"
              "BinaryData::getNamedResourceOriginalFilename(char const*)"
              "BinaryData::namedResourceList"
              "BinaryData::originalFilenames")
fi

symbols+=("$@")
[[ ${#symbols[@]} -gt 0 ]] || { echo "$usage" >&2; exit 2; }
expected=$(printf '%s\n' "${symbols[@]}" | sort)

exported=$("${NM:-nm}" -D --defined-only --format=posix "$library" | awk '{ print $1 }' | c++filt | sort)

if [[ $exported != "$expected" ]]; then
    echo "FAIL: the exported symbols differ (< expected, > exported):" >&2
    diff <(echo "$expected") <(echo "$exported") >&2 || true
    exit 1
fi

# Anything undefined must come from a library the module names as needed.
read -ra ldd <<<"${LDD:-ldd -r}"
undefined=$("${ldd[@]}" "$library" 2>&1 | grep -E "undefined symbol|not found|not resolved" || true)
if [[ -n $undefined ]]; then
    echo "FAIL: unresolved symbols or libraries:" >&2
    echo "$undefined" >&2
    exit 1
fi

readelf -d "$library" | grep -E "FLAGS_1.* NODELETE" >/dev/null ||
    { echo "FAIL: the library can be unloaded under a thread of its own (no NODELETE flag)" >&2; exit 1; }

echo "PASS: $(wc -l <<<"$exported") exported symbols, all resolved, never unloaded: $(paste -sd ' ' <<<"$exported")"
