#!/usr/bin/env bash
# Opens the Windows DLL's editor in a window of the Windows host's (quintarelo_vst3_editor_window)
# under Wine, on the X display, and checks what the display shows with the Linux tests tree's
# check (quintarelo_wine_editor_check); then closes the editor by ending the host's input, and
# expects the host to close the view and the plug-in cleanly.
# usage: editor_under_wine_test.sh CHECK [EMULATOR AND ITS ARGUMENTS]... HOST
set -euo pipefail

usage="usage: editor_under_wine_test.sh CHECK [EMULATOR...] HOST"
check=${1:?$usage}
shift
host=("$@")
[[ ${#host[@]} -gt 0 ]] || { echo "$usage" >&2; exit 2; }

source "$(dirname "${BASH_SOURCE[0]}")/../release/checks.sh"

[[ -n ${DISPLAY:-} ]] || { echo "FAIL: no X display: run under scripts/with-display.sh" >&2; exit 1; }
needs_reference "$check"

# The host reads its input from a pipe that this script holds open until the check is done.
title="Quintarelo under Wine $$"
mkfifo "$scratch/input"
"${host[@]}" "$title" <"$scratch/input" >"$scratch/host.log" 2>&1 &
host_pid=$!
exec 3>"$scratch/input"

check_status=0
"$check" "$title" || check_status=$?

exec 3>&-
host_status=0
wait "$host_pid" || host_status=$?

[[ $check_status -eq 0 ]] || fail "the editor in Wine's window is not what the display should show"
if [[ $host_status -ne 0 ]]; then
    cat "$scratch/host.log" >&2
    fail "the host ended with status $host_status"
fi
cat "$scratch/host.log"
finish
