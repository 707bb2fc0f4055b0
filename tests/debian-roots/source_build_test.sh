#!/usr/bin/env bash
# Builds the project from source in a fresh Debian 13 root, whose packaged JUCE is 8.0.6, as a user
# there would: the README's main command must stop at once and say what to do, and its
# --fetch-juce form must build, install and play the instrument. Ardour's VST 3 scanner then checks
# the VST 3 bundle it installed, and Ardour's LV2 host renders a groove through the LV2 one, which
# the groove check finds bit for bit the engine model's. The Python module it built for the
# release's own Python, imported by /usr/bin/python3 from the user's site-packages, renders a groove
# as the installed renderer does, whose file the render checker finds bit for bit the model's.
# usage: source_build_test.sh SUITE GROOVE_CHECK RENDER_CHECKER
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/roots.sh"
in_own_mount_namespace "$@"

usage="usage: source_build_test.sh SUITE GROOVE_CHECK RENDER_CHECKER"
suite=${1:?$usage}
groove_check=$(realpath "${2:?$usage}")
checker=$(realpath "${3:?$usage}")
start_root "$suite" source

# The working tree as it stands, less what git ignores (the build folders among it).
mkdir -p "$dir/src"
(cd "$roots_project" && git ls-files -z --cached --others --exclude-standard | xargs -0 -I{} find {} -maxdepth 0 -type f -print0 |
    tar --null -cf - --files-from=-) | tar -C "$dir/src" -xf -

status=0
output=$(in_root "$dir" "cd /src && bash scripts/build-and-install.sh" 2>&1) || status=$?
echo "$output"
[[ $status -ne 0 ]] || fail "the main command succeeded without JUCE 7.0.5"
for said in "JUCE 7.0.5" "JUCE 8.0.6" "bash scripts/build-and-install.sh --fetch-juce"; do
    grep -qF "$said" <<<"$output" || fail "the main command's message does not say \"$said\""
done
! in_root "$dir" "command -v cmake" >/dev/null || fail "the main command installed packages before it stopped"

in_root "$dir" "cd /src && bash scripts/build-and-install.sh --fetch-juce" >"$dir.build.log" 2>&1 || {
    tail -n 40 "$dir.build.log" >&2
    fail "the main command with --fetch-juce failed in the $suite root (whole log: $dir.build.log)"
}
tail -n 4 "$dir.build.log"
! grep -E "warning:" "$dir.build.log" || fail "the build printed warnings"
rm -f "$dir.build.log"

for path in .vst3/Quintarelo.vst3/Contents/x86_64-linux/Quintarelo.so .lv2/Quintarelo.lv2/libQuintarelo.so .lv2/Quintarelo.lv2/manifest.ttl \
            .local/share/quintarelo/render-shares.sbatch; do
    [[ -f $dir/root/$path ]] || fail "the main command installed no ~/$path"
done
[[ -s $dir/src/build/release/demo/demo-groove.wav ]] || fail "no demo render"

site=$(in_root "$dir" "/usr/bin/python3 -m site --user-site")
[[ -n $(find "$dir$site" -maxdepth 1 -name 'quintarelo.*.so' 2>/dev/null) ]] || fail "the main command installed no Python module into $site"
check_module_in_root "$dir" "$checker"

# The renderer and its man page, where a login shell's PATH leads man.
install_in_root "$dir" man-db
in_root "$dir" "PATH=/root/.local/bin:\$PATH; quintarelo-render --version && man -w quintarelo-render" ||
    fail "the installed quintarelo-render or its man page cannot be found through ~/.local/bin"

install_in_root "$dir" ardour
scan_in_root "$dir" /root/.vst3/Quintarelo.vst3
render_lv2_in_root "$dir" /root/.lv2 "$groove_check"

finish_root "built from source in a fresh $suite root"
