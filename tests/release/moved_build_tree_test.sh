#!/usr/bin/env bash
# Copies the build's renderer and bundle elsewhere, laid out as the build tree lays them out, and
# renders without --plugin and with no bundle in ~/.vst3: the copy must play the bundle beside
# it, and look at nothing in the tree it was built in. Its --help looks at no bundle at all. The
# bundle keeps its library in the folder given (x86_64-linux, aarch64-linux); another processor's
# renderer runs under the emulator given, which strace then traces with it. What it looks at is
# watched under strace: where strace cannot trace, the test is skipped.
set -euo pipefail

usage="usage: moved_build_tree_test.sh RENDERER BUNDLE BUILD-DIR GROOVE.mid LIBRARY-FOLDER [EMULATOR AND ITS ARGUMENTS]"
renderer=${1:?$usage}
bundle=${2:?$usage}
build=${3:?$usage}
groove=${4:?$usage}
library_folder=${5:?$usage}
shift 5
emulator=("$@")

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

if reason=$(strace_refused); then
    skip "$reason"
    finish
fi

moved=$scratch/moved
moved_renderer=$moved/${renderer#"$build"/}
moved_bundle=$moved/${bundle#"$build"/}
mkdir -p "$(dirname "$moved_renderer")" "$(dirname "$moved_bundle")" "$scratch/home"
cp "$renderer" "$moved_renderer"
cp -r "$bundle" "$moved_bundle"
cp "$groove" "$scratch/groove.mid"
cd "$scratch"

status=0
HOME=$scratch/home run_traced render.log "${emulator[@]}" "$moved_renderer" --tail 0 groove.mid groove.wav || status=$?
[[ $status -eq 0 ]] || fail "the moved renderer failed (exit status $status)"
[[ -s groove.wav ]] || fail "the moved renderer wrote no groove.wav"
grep -qF "openat(AT_FDCWD, \"$moved_bundle/Contents/$library_folder/Quintarelo.so\"" render.log ||
    fail "the moved renderer did not load the bundle beside it, $moved_bundle"
! traced_paths render.log | grep -F "$build/" || fail "the moved renderer looked into the build tree, $build (above)"

HOME=$scratch/home run_traced help.log "${emulator[@]}" "$moved_renderer" --help >/dev/null || fail "--help failed"
! traced_paths help.log | grep -F ".vst3" || fail "--help looked for a bundle (above)"

finish
