#!/usr/bin/env bash
# Checks the C++ files' layout, builds the plug-in and every test program and runs the whole test
# suite (the tests preset); then cross-builds both bundles and the renderer for arm64 and runs
# that tree's suites under qemu against the first tree (the arm64 preset), cross-builds the VST 3
# bundle for Windows and runs that tree's suites under Wine against the first tree (the windows
# preset), runs the suite again with the bundle and the tests built under sanitizers, fuzzes the
# processor and the renderer's MIDI reader for a minute each, and installs the Debian package in
# fresh Debian 12 and 13 roots and builds from source in the Debian 13 one. With --quick, only the
# layout check and the first: one build tree, every suite in it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=false

case ${1:-} in
    --quick) quick=true ;;
    "") ;;
    *) echo "usage: test.sh [--quick]" >&2; exit 2 ;;
esac

if [[ $quick == true ]]; then
    "$root/scripts/install-packages.sh" --tests
else
    "$root/scripts/install-packages.sh" --tests --arm64 --windows
fi

cd "$root"
scripts/check-format.sh

started=$SECONDS
cmake --preset tests >/dev/null
cmake --build --preset tests --parallel "$(nproc)"
# The editor tests need an X display. A process a suite leaves running fails it (the check goes
# inside the display, whose server outlives the suite).
scripts/with-display.sh scripts/without-leftovers.py ctest --preset tests --parallel "$(nproc)"
echo "Main suite, build included: $(( SECONDS - started )) s"

if [[ $quick == true ]]; then
    exit 0
fi

# The arm64 tree compares its bundles' outputs with the x86-64 ones of the tree above.
started=$SECONDS
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 --parallel "$(nproc)"
scripts/without-leftovers.py ctest --preset arm64 --parallel "$(nproc)"
echo "arm64 build and suites under qemu: $(( SECONDS - started )) s"

# So does the Windows tree, whose editor test needs the display too.
started=$SECONDS
cmake --preset windows >/dev/null
cmake --build --preset windows --parallel "$(nproc)"
scripts/with-display.sh scripts/without-leftovers.py ctest --preset windows --parallel "$(nproc)"
echo "Windows build and suites under Wine: $(( SECONDS - started )) s"

scripts/sanitizer-tests.sh
scripts/fuzz.sh

# The tests tree is a Release with the package's flags, so its bundle and renderer are what a
# Release build packages.
package=build/tests/release-package/quintarelo_1.0.0_amd64.deb
cpack --config build/tests/CPackConfig.cmake -B build/tests/release-package >/dev/null
scripts/without-leftovers.py scripts/debian-roots-test.sh --package "$package"
