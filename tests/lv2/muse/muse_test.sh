#!/usr/bin/env bash
# Plays the groove, as a MIDI file, through the LV2 bundle in MusE over JACK (play_through_muse.sh)
# and checks the recording against the engine model played in blocks of the JACK period, bit for
# bit (quintarelo_muse_groove_check). Exit status 77 where the player skipped, saying why.
# usage: muse_test.sh LV2_FOLDER MUSE_GROOVE_CHECK SESSION_WRITER URI
set -euo pipefail

usage="usage: muse_test.sh LV2_FOLDER MUSE_GROOVE_CHECK SESSION_WRITER URI"
[[ $# -eq 4 ]] || { echo "$usage" >&2; exit 2; }
lv2_folder=$1 check=$2 session=$3 uri=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
period=1024

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Recorded to the next whole second after the groove, which the check holds to silence.
seconds=$("$check" write "$work/groove.mid")
status=0
bash "$here/play_through_muse.sh" "$session" "$lv2_folder" "$uri" "$work/groove.mid" "$period" \
    "$(awk -v s="$seconds" 'BEGIN { print int(s) + 1 }')" "$work/recording.wav" || status=$?
[[ $status -eq 0 ]] || exit $status

"$check" compare "$work/recording.wav" "$period"
echo "PASS"
