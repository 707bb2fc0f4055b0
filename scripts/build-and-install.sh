#!/usr/bin/env bash
# Builds a Release of the plug-in and the renderer, installs the bundle into ~/.vst3, where hosts
# look for it, and renders the demo groove through the installed bundle into a WAV and a PNG.
# usage: build-and-install.sh [--fetch-juce]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/release"

# Where the system has no JUCE 7.0.5, this stops before anything is installed; --fetch-juce
# builds against a private copy of Debian 12's instead.
case "${1:-}" in
    ""|--fetch-juce) ;;
    *) echo "usage: build-and-install.sh [--fetch-juce]" >&2; exit 2 ;;
esac

juce=$("$root/scripts/choose-juce.sh" "$@")
"$root/scripts/install-packages.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUINTARELO_BUILD_TESTS=OFF ${juce:+"$juce"} >/dev/null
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
