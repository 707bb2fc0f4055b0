#!/usr/bin/env bash
# Installs the Debian package with apt in a fresh root of a Debian release, beside that release's
# Ardour, and checks that Ardour's VST 3 scanner, run on every bundle in /usr/lib/vst3 as Ardour
# finds them, indexes the instrument there under its identity, and that Ardour's LV2 host, looking
# in /usr/lib/lv2 alone, loads the LV2 bundle there by its URI and renders a groove that the groove
# check finds bit for bit the engine model's. It renders a groove there with the packaged
# quintarelo-render (its default bundle) and checks the audio against the engine model, bit for
# bit. The package of the Python module is installed where the release's Python 3 is the one it was
# built for, and its module, imported by /usr/bin/python3, must render that groove as the renderer
# does; elsewhere apt must refuse it.
# usage: install_test.sh SUITE PACKAGE.deb PYTHON_PACKAGE.deb GROOVE_CHECK RENDER_CHECKER
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/roots.sh"
in_own_mount_namespace "$@"

usage="usage: install_test.sh SUITE PACKAGE.deb PYTHON_PACKAGE.deb GROOVE_CHECK RENDER_CHECKER"
suite=${1:?$usage}
package=$(realpath "${2:?$usage}")
python_package=$(realpath "${3:?$usage}")
groove_check=$(realpath "${4:?$usage}")
checker=$(realpath "${5:?$usage}")
[[ -f $package ]] || fail "no package at $package"
[[ -f $python_package ]] || fail "no package at $python_package"

start_root "$suite" package
cp "$package" "$python_package" "$dir/tmp/"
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

# The Python the module's package asks for, against the root's.
python=$(in_root "$dir" "apt-cache policy python3" | awk '/Candidate:/ { print $2 }')
depends=$(dpkg-deb -f "$python_package" Depends)
lowest=$(sed -nE 's/.*python3 \(>= ([^)]+)\).*/\1/p' <<<"$depends")
beyond=$(sed -nE 's/.*python3 \(<< ([^)]+)\).*/\1/p' <<<"$depends")
[[ -n $python && -n $lowest && -n $beyond ]] || fail "cannot tell the root's Python ($python) or the one $(basename "$python_package") wants ($depends)"

if dpkg --compare-versions "$python" ge "$lowest" && dpkg --compare-versions "$python" lt "$beyond"; then
    install_in_root "$dir" "./$(basename "$python_package")"
    echo "Installed $(basename "$python_package") for Python $python"
    check_module_in_root "$dir" "$checker"
else
    ! in_root "$dir" "cd /tmp && apt-get install -y -qq --no-install-recommends ./$(basename "$python_package") >/tmp/apt-python.log 2>&1" ||
        fail "apt installed $(basename "$python_package"), built for Python $lowest, beside the root's Python $python"
    [[ -z $(find "$dir/usr/lib/python3/dist-packages" -name 'quintarelo*' 2>/dev/null) ]] || fail "the refused module is in the root"
    # For the Python it was built for, not for anything else: apt 3 says "Depends python3 (< 3.12)".
    refusal=$(grep -m1 -E "Depends:? python3 \(<<? $beyond\)" "$dir/tmp/apt-python.log" | sed 's/^ *//') ||
        { cat "$dir/tmp/apt-python.log" >&2; fail "apt refused $(basename "$python_package") for another reason than its Python"; }
    echo "apt refuses $(basename "$python_package") (Python $lowest up to $beyond) beside the root's Python $python: $refusal"
    "$checker" write-groove "$dir/tmp/groove.mid"
    in_root "$dir" "cd /tmp && quintarelo-render --bits 32 groove.mid groove.wav" ||
        fail "the packaged quintarelo-render failed in the $suite root"
    "$checker" compare "$dir/tmp/groove.wav"
fi

finish_root "the package in a fresh $suite root"
