# Sourced by the tests that watch where a program looks: run_traced LOG COMMAND... runs the
# command under strace, keeping its exit status, and traced_paths LOG prints each path the
# program or its threads named to the file system, one a line.

run_traced() {
    local log=$1
    shift
    strace -f -qq -e trace=%file -o "$log" "$@"
}

traced_paths() {
    sed -n 's/^[0-9]\+ \+[a-z0-9_]\+([^"]*"\([^"]*\)".*/\1/p' "$1" | sort -u
}
