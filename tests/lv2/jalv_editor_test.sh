#!/usr/bin/env bash
# Shows the LV2 bundle's editor through its LV2 UI in jalv.gtk3's window, on the X display, under a
# JACK server of the test's own on the dummy backend, and checks what the display shows
# (quintarelo_jalv_editor_check).
# usage: jalv_editor_test.sh LV2_FOLDER JALV_EDITOR_CHECK URI
set -euo pipefail

usage="usage: jalv_editor_test.sh LV2_FOLDER JALV_EDITOR_CHECK URI"
lv2_folder=$(realpath "${1:?$usage}")
check=${2:?$usage}
uri=${3:?$usage}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v jalv.gtk3 >/dev/null || fail "jalv.gtk3 is not installed (package jalv)"
[[ -n ${DISPLAY:-} ]] || fail "no X display: run under scripts/with-display.sh"

source "$(dirname "${BASH_SOURCE[0]}")/jack_server.sh"

work=$(mktemp -d)
trap 'stop_background; rm -rf "$work"' EXIT
export LV2_PATH=$lv2_folder HOME=$work

server=quintarelo-lv2-editor-$$
start_jack_server "$server" 512 "$work/jackd.log"

# Without jalv's menu bar the window holds the plug-in's UI alone. The short option -n names the
# JACK client in this jalv, so the long one.
JACK_DEFAULT_SERVER=$server jalv.gtk3 --no-menu "$uri" >"$work/jalv.log" 2>&1 &
remember_background $!

status=0
"$check" "$!" || status=$?

if [[ $status -ne 0 ]]; then
    echo "--- jalv.gtk3:" && cat "$work/jalv.log"
    fail "the editor in jalv.gtk3's window is not what the display should show"
fi
echo "PASS"
