#!/usr/bin/env bash
# Builds a Release of the plug-in and the renderer, installs the bundle into ~/.vst3, where hosts
# look for it, and renders the demo groove through the installed bundle into a WAV and a PNG.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"

"$root/scripts/install-packages.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target Quintarelo_VST3 quintarelo-render

bundle="$build/Quintarelo_artefacts/Release/VST3/Quintarelo.vst3"
destination="$HOME/.vst3/Quintarelo.vst3"

mkdir -p "$HOME/.vst3"
rm -rf "$destination"
cp -r "$bundle" "$destination"

echo "Installed $destination"

demo="$build/demo"
mkdir -p "$demo"
"$build/tools/renderer/quintarelo-render" --plugin "$destination" --force \
    --picture "$demo/demo-groove.png" "$root/tools/demo/demo-groove.mid" "$demo/demo-groove.wav"

echo "Demo render: $demo/demo-groove.wav"
echo "Its waveform: $demo/demo-groove.png"
