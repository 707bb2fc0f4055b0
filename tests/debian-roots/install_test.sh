#!/usr/bin/env bash
# Installs the Debian package with apt in a fresh root of a Debian release, beside that release's
# Ardour, and checks that Ardour's VST 3 scanner, run on every bundle in /usr/lib/vst3 as Ardour
# finds them, indexes the instrument there under its identity, and that Ardour's LV2 host, looking
# in /usr/lib/lv2 alone, loads the LV2 bundle there by its URI and renders a groove that the groove
# check finds bit for bit the engine model's. With a render checker, it also renders a groove
# there with the packaged quintarelo-render (its default bundle) and checks the audio against the
# engine model, bit for bit.
# usage: install_test.sh SUITE PACKAGE.deb GROOVE_CHECK [RENDER_CHECKER]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/roots.sh"
in_own_mount_namespace "$@"

usage="usage: install_test.sh SUITE PACKAGE.deb GROOVE_CHECK [RENDER_CHECKER]"
suite=${1:?$usage}
package=$(realpath "${2:?$usage}")
groove_check=$(realpath "${3:?$usage}")
checker=${4:-}
[[ -f $package ]] || fail "no package at $package"

start_root "$suite" package
cp "$package" "$dir/tmp/"
install_in_root "$dir" "./$(basename "$package")" ardour
echo "Installed $(basename "$package") and $(in_root "$dir" "dpkg-query -W -f '\${Package} \${Version}' ardour") in the $suite root"

for path in /usr/lib/vst3/Quintarelo.vst3/Contents/x86_64-linux/Quintarelo.so /usr/lib/lv2/Quintarelo.lv2/libQuintarelo.so \
            /usr/bin/quintarelo-render /usr/share/man/man1/quintarelo-render.1.gz /usr/share/doc/quintarelo/copyright \
            /usr/share/quintarelo/render-shares.sbatch; do
    [[ -f $dir$path ]] || fail "the package did not install $path"
done

mapfile -t bundles < <(cd "$dir" && ls -d usr/lib/vst3/*.vst3)
[[ ${bundles[*]} == usr/lib/vst3/Quintarelo.vst3 ]] || fail "expected the one bundle Quintarelo.vst3 in /usr/lib/vst3, found: ${bundles[*]}"
scan_in_root "$dir" "/${bundles[0]}"

# Other packages may install LV2 bundles of their own; none but Quintarelo.lv2 may be this one.
mapfile -t lv2_bundles < <(cd "$dir/usr/lib/lv2" && grep -rliF --include=manifest.ttl quintarelo . | sed -E 's|^\./(.*)/manifest\.ttl$|\1|' | sort)
[[ ${lv2_bundles[*]} == Quintarelo.lv2 ]] || fail "expected the one Quintarelo bundle Quintarelo.lv2 in /usr/lib/lv2, found: ${lv2_bundles[*]}"
echo "LV2 bundles in /usr/lib/lv2: $(cd "$dir/usr/lib/lv2" && echo *)"
render_lv2_in_root "$dir" /usr/lib/lv2 "$groove_check"

if [[ -n $checker ]]; then
    "$checker" write-groove "$dir/tmp/groove.mid"
    in_root "$dir" "cd /tmp && quintarelo-render --bits 32 groove.mid groove.wav" ||
        fail "the packaged quintarelo-render failed in the $suite root"
    "$checker" compare "$dir/tmp/groove.wav"
fi

finish_root "the package in a fresh $suite root"
