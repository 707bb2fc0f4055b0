#!/usr/bin/env bash
# Builds a Release of the bundle and the renderer and turns it into the Debian package; prints
# lintian's findings, then the package's path, relative to the project's root, as the last line.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
package=build/release/quintarelo_1.0.0_amd64.deb

"$root/scripts/install-packages.sh" --package

# The compiler writes this time for __DATE__ and __TIME__, which the framework compiles in, so that
# a clean build of the same commit gives the same binaries.
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$("$root/packaging/source-date-epoch.sh")}
export SOURCE_DATE_EPOCH

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

"$root/packaging/build-deb.sh" "$build" "$root/$package"

# Lintian warns against running as root, which changes nothing in what it finds.
lintian --display-info "$root/$package" 2>&1 | grep -v "running with root privileges" || true

echo "$package"
