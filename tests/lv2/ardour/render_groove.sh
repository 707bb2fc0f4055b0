#!/usr/bin/env bash
# Renders a groove through the LV2 bundle in a headless Ardour session (export_groove.lua, beside
# this script), exporting a 32-bit float WAV file with the export preset beside it too. Needs only
# bash and Ardour's Lua interpreter (ardour7-lua on Debian 12, ardour8-lua on Debian 13), so this
# folder, copied into a Debian root, runs there. Prints Ardour's cycle and latency as
# "cycle N latency L", as the check wants them.
# usage: render_groove.sh LV2_FOLDER GROOVE.txt OUT.wav [ARDOUR_LUA]
set -euo pipefail

usage="usage: render_groove.sh LV2_FOLDER GROOVE.txt OUT.wav [ARDOUR_LUA]"
lv2_folder=$(realpath "${1:?$usage}")
groove=$(realpath "${2:?$usage}")
out=$(realpath "${3:?$usage}")
# The newest Ardour installed, unless one is named.
ardour_lua=${4:-$(ls /usr/bin/ardour[0-9]*-lua 2>/dev/null | sort -V | tail -n 1)}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[[ -x $ardour_lua ]] || fail "no Ardour Lua interpreter (ardour7-lua comes with the ardour package)"
[[ -f $lv2_folder/Quintarelo.lv2/manifest.ttl ]] || fail "no Quintarelo.lv2 bundle in $lv2_folder"

# Ardour keeps its configuration, caches and plug-in state under the user's folders.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data
export LV2_PATH=$lv2_folder

# An export preset of the user's own (float-wav.preset and .format): 32-bit float WAV at the
# session's rate, no dither, no normalising, no silence trimmed or added, no tags. Ardour reads
# presets from its configuration folder, named after the program (ardour7, ardour8).
export_folder=$XDG_CONFIG_HOME/$(basename "$ardour_lua" -lua)/export
mkdir -p "$export_folder"
cp "$here/float-wav.format" "$here/float-wav.preset" "$export_folder/"
export EXPORT_PRESET=$(sed -nE 's/.*<ExportPreset id="([^"]+)".*/\1/p' "$here/float-wav.preset")

rm -f "$out"
started=$(date +%s%N)

# Ardour aborts now and then on its way through: Ardour 8 with "FATAL: exception not rethrown";
# Ardour 7 with a corrupted heap as it ends its export or its session, about one run in four here
# and its own Reasonable Synth in place of Quintarelo as often, which the C library reports or
# which faults, with or without the export done. The same session made again goes through. Any
# other failure fails at once; so does a fault in Ardour 8, which Quintarelo's crashes would show
# as. The other hosts (the lilv host, jalv, Ardour 8) hold the plug-in to running without one.
heap_or_exception='exception not rethrown|^(munmap_chunk|free|malloc|realloc)\(\): |^double free or corruption|^corrupted '

for attempt in 1 2 3 4 5; do
    rm -rf "$scratch/session"
    status=0
    output=$("$ardour_lua" "$here/export_groove.lua" "$groove" "$scratch/session" "$out" 2>&1) || status=$?

    if [[ $status -eq 0 ]]; then
        break
    fi

    if ! grep -qE "$heap_or_exception" <<<"$output" && ! [[ $(basename "$ardour_lua") == ardour7-lua && $status -eq 139 ]]; then
        break
    fi

    echo "$(basename "$ardour_lua") aborted (exit status $status) on attempt $attempt, ending:"
    tail -n 3 <<<"$output"
    echo "again"
done

echo "$output"
[[ $status -eq 0 ]] || fail "$(basename "$ardour_lua") exited with status $status"
[[ -f $out ]] || fail "Ardour exported no $out"
echo "$("$ardour_lua" --version 2>&1 | head -n 1) made and exported the session in $(( ($(date +%s%N) - started) / 1000000 )) ms"
