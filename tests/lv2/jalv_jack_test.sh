#!/usr/bin/env bash
# Plays the groove through the LV2 bundle in jalv, headless, under a JACK server on its dummy
# backend, at several periods: the notes go into jalv's MIDI port over JACK and its output is
# recorded and compared with the engine model bit for bit (quintarelo_jack_groove_check). A period
# whose run in real time had an xrun, which proves nothing, is played again with the server
# freewheeling, where no cycle can come late; every period must be played bit for bit one way.
# usage: jalv_jack_test.sh LV2_FOLDER JACK_GROOVE_CHECK URI
set -euo pipefail

usage="usage: jalv_jack_test.sh LV2_FOLDER JACK_GROOVE_CHECK URI"
lv2_folder=$(realpath "${1:?$usage}")
check=${2:?$usage}
uri=${3:?$usage}
periods=(128 256 512 1024 2048)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v jalv >/dev/null || fail "jalv is not installed"
command -v jackd >/dev/null || fail "jackd is not installed (package jackd2)"

source "$(dirname "${BASH_SOURCE[0]}")/jack_server.sh"

work=$(mktemp -d)
trap 'stop_background; rm -rf "$work"' EXIT
export LV2_PATH=$lv2_folder HOME=$work

real_time=() freewheeling=()
started=$SECONDS

for period in "${periods[@]}"; do
    server=quintarelo-lv2-$$-$period
    log=$work/$period
    mkdir -p "$log"

    start_jack_server "$server" "$period" "$log/jackd.log"

    # jalv quits at the end of its standard input: a writer that only sleeps holds it open.
    mkfifo "$log/stdin"
    sleep 600 >"$log/stdin" &
    remember_background $!
    JACK_DEFAULT_SERVER=$server jalv -x -n quintarelo "$uri" <"$log/stdin" >"$log/jalv.log" 2>&1 &
    remember_background $!

    status=0
    "$check" "$server" quintarelo || status=$?

    if [[ $status -eq 77 ]]; then
        status=0
        "$check" "$server" quintarelo --freewheel || status=$?
        freewheeling+=("$period")
    else
        real_time+=("$period")
    fi

    stop_background

    if [[ $status -ne 0 ]]; then
        echo "--- jalv:" && cat "$log/jalv.log"
        echo "--- jackd:" && cat "$log/jackd.log"
        fail "jalv's output at a period of $period frames differs from the model, or the run failed"
    fi
done

echo "jalv under JACK's dummy backend at 48000 Hz, bit for bit: in real time at ${real_time[*]:-none}," \
    "freewheeling after an xrun at ${freewheeling[*]:-none}, $((SECONDS - started)) s"
echo "PASS"
