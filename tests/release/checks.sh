# Sourced by the release tests: a scratch folder removed on exit, fail to count a failed check
# and go on, finish to end with PASS or the failures' status; run_traced LOG COMMAND... runs the
# command under strace, keeping its exit status, and traced_paths LOG prints each path the program
# or its threads named to the file system, one a line; needs_reference PROGRAM ends the test at
# once where the x86-64 tests tree has not built the program a cross-built tree is compared with.

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

finish() {
    [[ $failures -eq 0 ]] || exit 1
    echo "PASS"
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
