# Sourced by the release tests: a scratch folder removed on exit, fail to count a failed check
# and go on, skip to leave out, saying why, a check this machine cannot make, and finish to end
# with PASS, the failures' status, or 77 when a check was left out (the tests' SKIP_RETURN_CODE);
# strace_refused prints why strace cannot trace here, where it cannot; run_traced LOG COMMAND...
# runs the command under strace, keeping its exit status, and traced_paths LOG prints each path
# the program or its threads named to the file system, one a line; needs_reference PROGRAM ends
# the test at once where the x86-64 tests tree has not built the program a cross-built tree is
# compared with.

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

skipped=0

skip() {
    echo "SKIP: $*"
    skipped=$((skipped + 1))
}

finish() {
    [[ $failures -eq 0 ]] || exit 1
    [[ $skipped -eq 0 ]] || exit 77
    echo "PASS"
}

# Only ptrace refused (some containers' seccomp profiles forbid it) is the machine's lack: where
# strace is missing or fails otherwise, this fails, and so do the checks that trace.
strace_refused() {
    local said
    said=$(strace -f -qq -o /dev/null true 2>&1) && return 1
    [[ $said == *PTRACE* ]] || return 1
    echo "strace cannot trace a program here: ${said//$'\n'/; }"
}

run_traced() {
    local log=$1
    shift
    strace -f -qq -e trace=%file -o "$log" "$@"
}

traced_paths() {
    sed -n 's/^[0-9]\+ \+[a-z0-9_]\+([^"]*"\([^"]*\)".*/\1/p' "$1" | sort -u
}

needs_reference() {
    [[ -x $1 ]] ||
        { echo "FAIL: no reference program at $1: build the x86-64 tests tree first (cmake --preset tests && cmake --build --preset tests)" >&2; exit 1; }
}
