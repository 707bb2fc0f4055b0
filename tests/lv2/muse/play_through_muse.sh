#!/usr/bin/env bash
# Plays a Standard MIDI File on an LV2 instrument in MusE, over a JACK server of its own on the
# dummy backend at 48000 Hz, and writes what MusE's "Out 1" played as a 32-bit float stereo WAV
# file: SECONDS of it from the first frame of the transport's start. MusE runs on the X display,
# from a session that SESSION_WRITER (quintarelo_muse_session) makes of the file, with a HOME of
# its own; MusE follows the JACK transport, which jack_transport starts and jack_capture records.
# Exit status 77, saying why, where something it needs is missing or where the server had an xrun
# while MusE played, which makes the recording prove nothing.
# usage: play_through_muse.sh SESSION_WRITER LV2_FOLDER URI MIDI_FILE PERIOD SECONDS OUT.wav
set -euo pipefail

usage="usage: play_through_muse.sh SESSION_WRITER LV2_FOLDER URI MIDI_FILE PERIOD SECONDS OUT.wav"
[[ $# -eq 7 ]] || { echo "$usage" >&2; exit 2; }
session=$1 lv2_folder=$(realpath "$2") uri=$3 midi=$(realpath "$4") period=$5 seconds=$6 out=$(realpath "$7")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIPPED: $*"
    exit 77
}

for program in muse jackd jack_capture jack_transport; do
    command -v "$program" >/dev/null || skip "$program is not installed (packages muse, jackd2, jack-capture)"
done
[[ -n ${DISPLAY:-} ]] || skip "no X display for MusE's window: run under scripts/with-display.sh"

source "$(dirname "${BASH_SOURCE[0]}")/../jack_server.sh"

# MusE goes after the server: a JACK server whose client was killed waits seconds to close it, and
# one that goes first tells MusE to let go. MusE has no handler for TERM, so it leaves its client's
# semaphore behind, a file named after the server.
work=$(mktemp -d)
server=quintarelo-muse-$$
muse_pid=
stop_muse() {
    if [[ -n $muse_pid ]]; then
        kill "$muse_pid" 2>/dev/null || true
        wait "$muse_pid" 2>/dev/null || true
    fi

    rm -f /dev/shm/jack_sem.*_"$server"_*
}
trap 'stop_background; stop_muse; rm -rf "$work"' EXIT

show_logs() {
    for log in muse capture jackd; do
        [[ -f $work/$log.log ]] && echo "--- $log:" && cat "$work/$log.log"
    done
}

"$session" "$midi" "$uri" "$lv2_folder" "$work" || fail "no MusE session made of $midi"

start_jack_server "$server" "$period" "$work/jackd.log"
export JACK_DEFAULT_SERVER=$server

# Qt keeps its run-time files in a folder of the user's own, which this HOME stands in for. MusE
# looks for LV2 plug-ins only, and only where the session's configuration says (-p -S -N -I leave
# out LADSPA, its own synths, Linux VST and DSSI).
mkdir -m 700 "$work/runtime"
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime muse -j -J -p -S -N -I "$work/project.med" >"$work/muse.log" 2>&1 &
muse_pid=$!

# MusE says when it has loaded the project and its synths, and names a synth it cannot find, for
# which it then waits on a dialog.
ready="Start application loop" missing="synthi (type|class).* not found"

for ((attempt = 0; attempt < 600; ++attempt)); do
    grep -qsE "$ready|$missing" "$work/muse.log" && break
    kill -0 $muse_pid 2>/dev/null || { show_logs; fail "MusE ended before it was ready"; }
    sleep 0.05
done

! grep -qE "$missing" "$work/muse.log" || { show_logs; fail "MusE found no LV2 synth of the URI $uri in $lv2_folder"; }
grep -q "$ready" "$work/muse.log" || { show_logs; fail "MusE was not ready within 30 s"; }

# Recording starts with the first cycle in which the transport rolls, and ends SECONDS later.
jack_capture --jack-transport --no-stdin --disable-console --recording-time "$seconds" \
    --port "MusE:Out 1-0" --port "MusE:Out 1-1" "$out" >"$work/capture.log" 2>&1 &
capture_pid=$!
remember_background $capture_pid

# It connects its inputs on a thread of its own, and the transport starts once both are connected
# and it waits for the transport.
capturing() {
    grep -qs "Waiting for JackTransportRolling" "$work/capture.log" \
        && [[ $(jack_lsp -c jack_capture 2>/dev/null | grep -cE "^ +MusE:Out 1-[01]$") -eq 2 ]]
}

for ((attempt = 0; attempt < 400; ++attempt)); do
    capturing && break
    sleep 0.05
done

capturing || { show_logs; fail "jack_capture did not start recording MusE's Out 1"; }

xruns_before=$(grep -c XRun "$work/jackd.log" || true)
printf 'locate 0\nplay\n' | jack_transport >/dev/null

status=0
wait $capture_pid || status=$?
xruns=$(($(grep -c XRun "$work/jackd.log" || true) - xruns_before))
[[ $status -eq 0 && -s $out ]] || { show_logs; fail "jack_capture ended with status $status"; }
[[ $xruns -eq 0 ]] || skip "the JACK server had $xruns xruns while MusE played at a period of $period frames"
echo "MusE played $(basename "$midi") at a period of $period frames, recorded for $seconds s into $out"
