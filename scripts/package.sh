#!/usr/bin/env bash
# Builds a Release of the two bundles and the renderer and makes the Debian package of it with CPack
# (packaging/CMakeLists.txt); prints lintian's findings, then the package's path, relative to the
# project's root, as the last line. The same commit gives the same bytes, whatever the tree's path
# and whatever was built in it before: the build stamps everything with the changelog's time.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"
package=build/release/quintarelo_1.0.0_amd64.deb

"$root/scripts/install-packages.sh" --package

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
cpack --config "$build/CPackConfig.cmake" -B "$build" >/dev/null

# Lintian warns against running as root, which changes nothing in what it finds.
lintian --display-info "$root/$package" 2>&1 | grep -v "running with root privileges" || true

echo "$package"
