#!/usr/bin/env bash
# Builds a Release of the two bundles, the renderer and the Python module and makes the Debian
# packages of it with CPack (packaging/CMakeLists.txt): quintarelo, and python3-quintarelo for the
# module; prints lintian's findings, then the module's package's path and the instrument's, relative
# to the project's root, the instrument's as the last line. The same commit gives the same bytes, whatever the tree's path
# and whatever was built in it before: the build stamps everything with the changelog's time.
# With --arch arm64, cross-builds the arm64 tree (the arm64 preset, in build/arm64) and packages
# that. With --arch windows, cross-builds the VST 3 bundle for Windows x64 (the windows preset, in
# build/windows) and makes its zip, the download for Windows, instead of a Debian package.
# usage: package.sh [--arch amd64|arm64|windows]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
arch=amd64

case "${1:-} ${2:-}" in
    " ") ;;
    "--arch amd64" | "--arch arm64" | "--arch windows") arch=$2 ;;
    *) echo "usage: package.sh [--arch amd64|arm64|windows]" >&2; exit 2 ;;
esac

if [[ $arch == windows ]]; then
    "$root/scripts/install-packages.sh" --windows
    cd "$root"
    cmake --preset windows >/dev/null
    cmake --build --preset windows --parallel "$(nproc)" --target QuintareloWindowsZip
    echo "build/windows/Quintarelo-1.0.0-windows-x64.zip"
    exit 0
fi

if [[ $arch == arm64 ]]; then
    build="$root/build/arm64"
    "$root/scripts/install-packages.sh" --package --arm64
    cd "$root"
    cmake --preset arm64 >/dev/null
    cmake --build --preset arm64 --parallel "$(nproc)"
else
    build="$root/build/release"
    "$root/scripts/install-packages.sh" --package
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" --parallel "$(nproc)"
fi

package=${build#"$root"/}/quintarelo_1.0.0_$arch.deb
cpack --config "$build/CPackConfig.cmake" -B "$build" >/dev/null

# The module is built for this machine's Python only: a cross-built tree has none.
packages=("$package")
python_package=${build#"$root"/}/python3-quintarelo_1.0.0_$arch.deb
[[ ! -f $root/$python_package ]] || packages=("$python_package" "$package")

# Lintian warns against running as root, which changes nothing in what it finds.
(cd "$root" && lintian --display-info "${packages[@]}" 2>&1 | grep -v "running with root privileges" || true)

printf '%s\n' "${packages[@]}"
