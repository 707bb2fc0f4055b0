#!/usr/bin/env bash
# Builds a Release of the plug-in, the renderer and the Python module, installs the VST 3 bundle
# into ~/.vst3 and the LV2 bundle into ~/.lv2, where hosts look for them, the renderer with its man
# page and the Slurm job script into ~/.local, and the module into the user site-packages of the
# system's Python 3 (scripts/install-in-home.sh), then renders the demo groove through the
# installed renderer and VST 3 bundle into a WAV and a PNG, and through the installed module.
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
# The renderer to install, which knows no build tree, and its man page, made of its --help.
cmake --build "$build" --parallel "$(nproc)" --target Quintarelo_VST3 Quintarelo_LV2 quintarelo-render-installed QuintareloCompressedDocs \
    quintarelo_python_installed

artefacts="$build/Quintarelo_artefacts/Release"
module=$(find "$build/tools/python/installed" -maxdepth 1 -name 'quintarelo.*.so')
"$root/scripts/install-in-home.sh" "$artefacts/VST3/Quintarelo.vst3" "$artefacts/LV2/Quintarelo.lv2" \
    "$build/tools/renderer/installed/quintarelo-render" "$build/packaging/quintarelo-render.1.gz" "$module"
renderer="$HOME/.local/bin/quintarelo-render"

demo="$build/demo"
mkdir -p "$demo"
"$renderer" --force --picture "$demo/demo-groove.png" "$root/tools/demo/demo-groove.mid" "$demo/demo-groove.wav"

echo "Demo render: $demo/demo-groove.wav"
echo "Its waveform: $demo/demo-groove.png"
# From outside the build tree, so that the module imported is the one installed.
(cd / && /usr/bin/python3 -c "import quintarelo, sys; audio = quintarelo.render(sys.argv[1])
print(f'Through the Python module: {audio.shape[1]} frames of {audio.shape[0]} channels ({quintarelo.__file__})')" "$root/tools/demo/demo-groove.mid")

case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "~/.local/bin is not on your PATH yet: log in again, or add it, for quintarelo-render and its man page" ;;
esac
