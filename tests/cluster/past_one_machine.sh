# Sourced by the tests of the recipes in docs/renderer.md's "Past one machine" (job_array_test.sh,
# parallel_ssh_test.sh), which run the recipes' own commands as the docs print them:
# - fail, which first calls show_failure_logs where the test defines it, and skip;
# - now and since, for the figures they print, and free_ports;
# - install_in_test_home: a home folder of the test's own, with the build installed into it as
#   the main command installs it;
# - write_corpus and batch_on_one_machine: a dozen grooves and one machine's batch of their list;
# - recipe_commands and docs_code_block: the commands and the code blocks under a heading there.
# The tests take the same arguments, which set_up_recipe_test reads:
#   SOURCE_ROOT VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE

fail() {
    if declare -F show_failure_logs >/dev/null; then
        show_failure_logs
    fi
    echo "FAIL: $*" >&2
    exit 1
}

# A test that needs what this machine lacks ends as skipped (the tests' SKIP_RETURN_CODE).
skip() {
    echo "SKIP: $*"
    exit 77
}

# Milliseconds since the epoch; and since such a moment, in seconds to a tenth.
now() {
    local microseconds=${EPOCHREALTIME//[.,]/}
    echo $((microseconds / 1000))
}
since() {
    local milliseconds=$(($(now) - $1))
    printf '%d.%d s' $((milliseconds / 1000)) $((milliseconds % 1000 / 100))
}

# usage: free_ports COUNT: COUNT ports that nothing listened on a moment ago, those the kernel hands
# sockets bound at once, on one line.
free_ports() {
    python3 -c '
import socket, sys
sockets = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in sockets))' "$1"
}

# usage: set_up_recipe_test "$@": reads the tests' arguments into source_root and installed (the
# build's files to install).
set_up_recipe_test() {
    [[ $# -eq 5 ]] || { echo "usage: $(basename "$0") SOURCE_ROOT VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE" >&2; exit 2; }
    source_root=$(realpath "$1")
    installed=("${@:2}")
}

# usage: install_in_test_home FOLDER: HOME becomes FOLDER, into which scripts/install-in-home.sh
# installs the build, and PATH leads to its ~/.local/bin first, as Debian's ~/.profile does at a
# login. Nothing the test runs then reads or writes the real home folder's files.
install_in_test_home() {
    mkdir -p "$1"
    export HOME=$1
    "$source_root/scripts/install-in-home.sh" "${installed[@]}" >/dev/null || fail "scripts/install-in-home.sh failed"
    export PATH=$HOME/.local/bin:$PATH
}

# usage: write_corpus: in the working folder, a dozen dense grooves of 0.25 to 3 s at tempi of 60
# to 203 bpm (corpus/groove-0.mid…), and corpus.txt, which lists them by relative paths out of the
# order of their names; corpus_list holds the list.
write_corpus() {
    local lengths=(0.3 3 0.4 1.2 0.25 2.5 0.8 0.5 1.6 0.6 2 1) i
    mkdir corpus

    for i in "${!lengths[@]}"; do
        python3 "$source_root/tools/demo/write_grooves.py" dense "corpus/groove-$i.mid" --seconds "${lengths[i]}" \
            --bpm $((60 + 13 * i)) >/dev/null
    done

    corpus_list=()
    for i in 7 2 11 0 5 9 3 10 1 8 4 6; do
        corpus_list+=("corpus/groove-$i.mid")
    done
    printf '%s\n' "${corpus_list[@]}" >corpus.txt
}

# usage: batch_on_one_machine FOLDER: corpus.txt rendered in one batch on this machine into FOLDER,
# what the recipes' files are held to.
batch_on_one_machine() {
    mkdir "$1"
    quintarelo-render --files-from corpus.txt --out-dir "$1" >/dev/null </dev/null || fail "one machine's batch of the list failed"
    local written
    written=$(find "$1" -type f | wc -l)
    [[ $written -eq ${#corpus_list[@]} ]] || fail "one machine's batch wrote $written files, not ${#corpus_list[@]}"
}

# usage: share_of TASK TASKS: the outputs' names of the task's share of corpus_list, sorted.
share_of() {
    local i
    for ((i = $1; i < ${#corpus_list[@]}; i += $2)); do
        basename "${corpus_list[i]}" .mid
    done | sed 's/$/.wav/' | sort
}

# usage: written_in LOG: the names of the files a renderer's summary in LOG reports rendered, one
# a line; kept_in LOG: those it reports it kept, as they were.
written_in() {
    sed -n 's|^.*/\([^/:]*\): [0-9.]* s at .*|\1|p' "$1"
}
kept_in() {
    sed -n 's|^.*/\([^/:]*\): exists, kept.*|\1|p' "$1"
}

# usage: docs_code_block HEADING INDEX: the INDEX-th code block (from 1) of the section "### HEADING"
# of docs/renderer.md, without its indentation; fails where there is none.
docs_code_block() {
    local block
    block=$(awk -v heading="### $1" -v wanted="$2" '
        $0 == heading { inside = 1; next }
        inside && /^#/ { exit }
        inside && /^    / { if (!in_block) ++count; in_block = 1; if (count == wanted) print substr($0, 5); next }
        { in_block = 0 }' "$source_root/docs/renderer.md")
    [[ -n $block ]] || fail "docs/renderer.md has no code block $2 under \"### $1\""
    echo "$block"
}

# usage: recipe_commands HEADING INDEX VARIABLE...: the commands of that code block after its first
# line, which must set exactly the VARIABLEs, in that order, to values of the docs' own: those are
# what the test sets, and the lines after it are run as they stand.
recipe_commands() {
    local block assignment variable
    block=$(docs_code_block "$1" "$2")
    assignment="^"
    for variable in "${@:3}"; do
        assignment+="$variable=[^ ]+ "
    done
    assignment+='$'
    [[ "$(head -n 1 <<<"$block") " =~ $assignment ]] ||
        fail "the recipe under \"### $1\" does not start by setting ${*:3}, and nothing else: $(head -n 1 <<<"$block")"
    tail -n +2 <<<"$block"
}
