#!/usr/bin/env bash
# Builds a Release of the plug-in and installs the bundle into ~/.vst3, where hosts look for it.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-packages.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target Quintarelo_VST3

bundle="$build/Quintarelo_artefacts/Release/VST3/Quintarelo.vst3"
destination="$HOME/.vst3/Quintarelo.vst3"

mkdir -p "$HOME/.vst3"
rm -rf "$destination"
cp -r "$bundle" "$destination"

echo "Installed $destination"
