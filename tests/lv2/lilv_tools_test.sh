#!/usr/bin/env bash
# Reads the bundle with lilv's own tools, as an LV2 host finds and describes it: lv2ls lists the
# plug-in's URI and nothing else, and lv2info names the instrument and its ports, two audio
# outputs, left and right, no audio input, and one atom input for MIDI.
set -euo pipefail

usage="usage: lilv_tools_test.sh PATH/TO/Quintarelo.lv2 URI PATH/TO/core.lv2"
bundle=${1:?$usage}
uri=${2:?$usage}
core=${3:?$usage}
[[ -f $bundle/manifest.ttl ]] || { echo "FAIL: no bundle at $bundle" >&2; exit 1; }

# The tools look on LV2_PATH, here a folder of the bundle and LV2's core bundle alone, which
# names the plug-in classes: an installed copy elsewhere cannot stand in for the built one.
path=$(mktemp -d)
trap 'rm -rf "$path"' EXIT
ln -s "$(realpath "$bundle")" "$path/Quintarelo.lv2"
ln -s "$(realpath "$core")" "$path/core.lv2"
export LV2_PATH=$path

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

listed=$(lv2ls)
echo "lv2ls: $listed"
[[ $listed == "$uri" ]] || fail "lv2ls lists \"$listed\", not exactly $uri"

info=$(lv2info "$uri")

field() {
    sed -n "s/^\t$1: *//p" <<<"$info"
}

echo "lv2info: name \"$(field Name)\", class \"$(field Class)\""
[[ $(field Name) == Quintarelo ]] || fail "lv2info names it \"$(field Name)\""
[[ $(field Class) == "Instrument Plugin" ]] || fail "lv2info gives its class as \"$(field Class)\""

# One line a port: its index, kind, direction and designation, e.g. "0 AudioPort OutputPort left".
ports=$(awk '
    function flush() { if (port != "") print port, kind, direction, designation; kind = direction = ""; designation = "-" }
    /^\tPort [0-9]+:$/ { flush(); port = $2; sub(/:/, "", port) }
    port != "" && /#(Input|Output)Port$/ { direction = $NF; sub(/.*#/, "", direction); next }
    port != "" && /#[A-Za-z]+Port$/ { kind = $NF; sub(/.*#/, "", kind) }
    port != "" && /Designation:/ { designation = $NF; sub(/.*#/, "", designation) }
    END { flush() }' <<<"$info")
echo "lv2info ports:"
sed 's/^/    /' <<<"$ports"

count() {
    grep -c -E "$1" <<<"$ports" || true
}

[[ $(count "AudioPort OutputPort") -eq 2 ]] || fail "lv2info does not show two audio outputs"
[[ $(count "^0 AudioPort OutputPort left$") -eq 1 && $(count "^1 AudioPort OutputPort right$") -eq 1 ]] ||
    fail "the first two ports are not the left and right audio outputs"
[[ $(count "AudioPort InputPort") -eq 0 ]] || fail "lv2info shows an audio input"
[[ $(count "AtomPort InputPort") -eq 1 ]] || fail "lv2info does not show one atom input"
[[ -z $(sed -n '/^\tPresets:/,/^$/{ /^\t\t/p }' <<<"$info") ]] || fail "lv2info lists presets"

[[ $failures -eq 0 ]] || exit 1
echo "PASS"
