# Sourced by the jalv tests: a JACK server of the test's own on the dummy backend, which needs no
# sound card, and the programs started in the background beside it, stopped again last first.

# No client may start a server of its own (with the settings of ~/.jackdrc) when this one is not
# up yet or has gone.
export JACK_NO_START_SERVER=1

background_pids=()

# usage: COMMAND & remember_background $!
remember_background() {
    background_pids+=("$1")
}

# usage: stop_background: jalv before the server it is a client of.
stop_background() {
    local i
    for ((i = ${#background_pids[@]} - 1; i >= 0; --i)); do
        kill "${background_pids[i]}" 2>/dev/null || true
        wait "${background_pids[i]}" 2>/dev/null || true
    done
    background_pids=()
}

# usage: start_jack_server NAME PERIOD LOG: at 48000 Hz; returns once the server answers, and
# fails, showing its log, when it does not within 20 s.
start_jack_server() {
    local name=$1 period=$2 log=$3 attempt
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p "$period" >"$log" 2>&1 &
    remember_background $!

    # Not jack_lsp -s NAME: it copies the name into a buffer a byte too short, and names of some
    # lengths overrun its heap.
    for ((attempt = 0; attempt < 400; ++attempt)); do
        JACK_DEFAULT_SERVER=$name jack_lsp >/dev/null 2>&1 && return 0
        sleep 0.05
    done

    cat "$log" >&2
    echo "FAIL: the JACK server $name did not start at a period of $period frames" >&2
    return 1
}
