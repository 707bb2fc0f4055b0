#!/usr/bin/env bash
# Builds the plug-in and every test program, then runs the whole test suite.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/tests"

"$root/scripts/install-packages.sh" --tests

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
# The editor tests need an X display; without one, a virtual display lives as long as the run.
run_tests=(ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)")
if [[ -z "${DISPLAY:-}" ]]; then
    xvfb-run -a "${run_tests[@]}"
else
    "${run_tests[@]}"
fi
"$root/scripts/fuzz.sh"
