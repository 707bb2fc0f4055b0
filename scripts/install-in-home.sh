#!/usr/bin/env bash
# Installs a build into the home folder, where hosts, a login shell and man look: the VST 3 bundle
# into ~/.vst3 and the LV2 bundle into ~/.lv2, the renderer into ~/.local/bin with its man page
# beside it, the Slurm job script into ~/.local/share/quintarelo, and the Python module, where one
# is given, where the system's Python 3 finds the user's modules. The main command runs it on its
# Release; the tests of the docs' recipes run it with a HOME of their own.
# usage: install-in-home.sh VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE [PYTHON_MODULE]
set -euo pipefail

usage="usage: install-in-home.sh VST3_BUNDLE LV2_BUNDLE RENDERER MAN_PAGE [PYTHON_MODULE]"
[[ $# -eq 4 || $# -eq 5 ]] || { echo "$usage" >&2; exit 2; }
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

# The module is built for /usr/bin/python3, whose NumPy is Debian's, whatever python3 comes first
# on the PATH; its user site-packages is under the home folder.
if [[ $# -eq 5 ]]; then
    site=$(/usr/bin/python3 -m site --user-site)
    install -D -m 644 "$5" "$site/$(basename "$5")"
    echo "Installed $site/$(basename "$5"), the Python module for /usr/bin/python3"
fi
