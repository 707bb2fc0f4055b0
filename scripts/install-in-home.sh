#!/usr/bin/env bash
# Installs a build into the home folder, where hosts, a login shell and man look: the VST 3 bundle
# into ~/.vst3 and the LV2 bundle into ~/.lv2, the renderer into ~/.local/bin with its man page
# beside it, and the Slurm job script into ~/.local/share/quintarelo. The main command runs it on
# its Release; the tests of the docs' recipes run it with a HOME of their own.
# usage: install-in-home.sh VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE
set -euo pipefail

usage="usage: install-in-home.sh VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE"
[[ $# -eq 4 ]] || { echo "$usage" >&2; exit 2; }
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

for bundle in "$1" "$2"; do
    format=${bundle##*.}
    destination="$HOME/.$format/Quintarelo.$format"

    mkdir -p "$HOME/.$format"
    rm -rf "$destination"
    cp -r "$bundle" "$destination"
    echo "Installed $destination"
done

# Where Debian's ~/.profile puts ~/.local/bin on the PATH, and man finds the pages beside it.
install -D -m 755 "$3" "$HOME/.local/bin/quintarelo-render"
install -D -m 644 "$4" "$HOME/.local/share/man/man1/quintarelo-render.1.gz"
echo "Installed $HOME/.local/bin/quintarelo-render, and its man page"

install -D -m 755 "$root/tools/cluster/render-shares.sbatch" "$HOME/.local/share/quintarelo/render-shares.sbatch"
echo "Installed $HOME/.local/share/quintarelo/render-shares.sbatch, the Slurm job script"
