#!/usr/bin/env bash
# Builds the plug-in and every test program, runs the whole test suite, runs it again with the
# bundle and the tests built under sanitizers, fuzzes the processor for a minute, then installs the
# Debian package in fresh Debian 12 and 13 roots and builds from source in the Debian 13 one.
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
# The tree above is a Release with the package's flags, so its bundle and renderer are what a
# Release build packages.
package="$build/release-package/quintarelo_1.0.0_amd64.deb"
"$root/packaging/build-deb.sh" "$build" "$package"
"$root/scripts/debian-roots-test.sh" --package "$package"
