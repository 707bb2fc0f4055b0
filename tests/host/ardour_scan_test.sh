#!/usr/bin/env bash
# Runs Ardour's VST 3 scanner on the built bundle, the way Ardour indexes a newly found plug-in,
# and checks what the scanner records in its cache file.
set -euo pipefail

# Ardour 7 on Debian 12, Ardour 8 on Debian 13: the newest Ardour installed, unless one is named.
bundle=${1:?usage: ardour_scan_test.sh PATH/TO/Quintarelo.vst3 [ARDOUR_LIBRARY_FOLDER]}
ardour_libs=${2:-$(ls -d /usr/lib/ardour[0-9]* 2>/dev/null | sort -V | tail -n 1)}
ardour_libs=${ardour_libs:-/usr/lib/ardour7}
scanner=$ardour_libs/ardour-vst3-scanner

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ -x $scanner ]] || fail "Ardour's VST 3 scanner is not installed ($scanner is missing; it comes with the ardour package)"
[[ -d $bundle ]] || fail "no bundle at $bundle"

# The scanner writes its cache under the user's cache directory; keep it away from the real one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
output=$(HOME=$scratch XDG_CACHE_HOME=$scratch/cache LD_LIBRARY_PATH=$ardour_libs "$scanner" -f "$bundle" 2>&1) || status=$?
echo "$output"

[[ $status -eq 0 ]] || fail "the scanner exited with status $status"
grep -q "Found Plugin: Quintarelo$" <<<"$output" || fail "the scanner did not report 'Found Plugin: Quintarelo'"
! grep -qi "\[error\]" <<<"$output" || fail "the scanner reported an error"

# Each Ardour keeps its cache in a folder named after it, such as ardour7.
cache_folder=$scratch/cache/$(basename "$ardour_libs")/vst
mapfile -t caches < <(find "$cache_folder" -name '*.v3i' 2>/dev/null)
[[ ${#caches[@]} -eq 1 ]] || fail "expected one .v3i cache file under $cache_folder, found ${#caches[@]}"
cache=${caches[0]}

echo "--- $(basename "$cache")"
cat "$cache"

[[ $(grep -c "<VST3Info " "$cache") -eq 1 ]] || fail "expected exactly one <VST3Info> element in the cache"

# The value of one attribute of the given element, with the XML entities Ardour writes undone.
attribute() {
    sed -nE "s/.*<$1( [^>]*)? $2=\"([^\"]*)\".*/\2/p" "$cache" |
        sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g'
}

has_attribute() {
    grep -qE "<$1( [^>]*)? $2=\"" "$cache"
}

# The uid is the processor class ID, its 16 bytes as upper-case hex. The scanner counts MIDI
# ports, one per event bus, not the channels of a bus.
expected=(
    "uid=ABCDEF019182FAEB4A75636563527750"
    "name=Quintarelo"
    "vendor=Quorvek"
    "category=Instrument|Drum"
    "version=1.0.0"
    "sdk-version=VST 3.7.2"
    "url="
    "email="
    "n_inputs=0"
    "n_outputs=2"
    "n_aux_inputs=0"
    "n_aux_outputs=0"
    "n_midi_inputs=1"
    "n_midi_outputs=0"
)

failures=0

for pair in "${expected[@]}"; do
    key=${pair%%=*}
    want=${pair#*=}

    if ! has_attribute VST3Info "$key"; then
        echo "FAIL: VST3Info has no $key attribute" >&2
        failures=$((failures + 1))
        continue
    fi

    got=$(attribute VST3Info "$key")

    if [[ $got != "$want" ]]; then
        echo "FAIL: VST3Info $key is \"$got\", expected \"$want\"" >&2
        failures=$((failures + 1))
    fi
done

module=$(attribute VST3Cache module)
[[ $module == "${bundle%/}/Contents/x86_64-linux/Quintarelo.so" ]] ||
    { echo "FAIL: VST3Cache module is \"$module\", expected $bundle/Contents/x86_64-linux/Quintarelo.so" >&2; failures=$((failures + 1)); }

[[ $failures -eq 0 ]] || fail "$failures cache attribute(s) differed"
echo "PASS"
