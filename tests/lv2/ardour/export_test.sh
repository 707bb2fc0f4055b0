#!/usr/bin/env bash
# Renders the groove through the LV2 bundle in Ardour's own LV2 host, headless, and checks the
# exported WAV file against the engine model bit for bit.
# usage: export_test.sh LV2_FOLDER GROOVE_CHECK [ARDOUR_LUA]
set -euo pipefail

usage="usage: export_test.sh LV2_FOLDER GROOVE_CHECK [ARDOUR_LUA]"
lv2_folder=${1:?$usage}
check=${2:?$usage}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$check" write "$work/groove.txt"
bash "$here/render_groove.sh" "$lv2_folder" "$work/groove.txt" "$work/groove.wav" ${3:+"$3"} | tee "$work/render.log"
"$check" compare "$work/groove.wav" "$work/render.log"
echo "PASS"
