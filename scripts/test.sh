#!/usr/bin/env bash
# Builds the plug-in and every test program, runs the whole test suite, runs it again with the
# bundle and the tests built under sanitizers, then fuzzes the processor for a minute.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/tests"

"$root/scripts/install-packages.sh" --tests

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# The editor tests need an X display.
"$root/scripts/with-display.sh" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
"$root/scripts/sanitizer-tests.sh"
"$root/scripts/fuzz.sh"
