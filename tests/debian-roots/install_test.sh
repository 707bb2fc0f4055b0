#!/usr/bin/env bash
# Installs the Debian package with apt in a fresh root of a Debian release, beside that release's
# Ardour, and checks that Ardour's VST 3 scanner, run on every bundle in /usr/lib/vst3 as Ardour
# finds them, indexes the instrument there under its identity. With a render checker, it also
# renders a groove there with the packaged quintarelo-render (its default bundle) and checks the
# audio against the engine model, bit for bit.
# usage: install_test.sh SUITE PACKAGE.deb [RENDER_CHECKER]
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/roots.sh"
in_own_mount_namespace "$@"

suite=${1:?usage: install_test.sh SUITE PACKAGE.deb [RENDER_CHECKER]}
package=$(realpath "${2:?usage: install_test.sh SUITE PACKAGE.deb [RENDER_CHECKER]}")
checker=${3:-}
[[ -f $package ]] || fail "no package at $package"

started=$SECONDS
dir="$roots_project/build/debian-roots/$suite-package"
trap 'remove_root "$dir"' EXIT

make_root "$suite" "$dir"
cp "$package" "$dir/tmp/"
install_in_root "$dir" "./$(basename "$package")" ardour
echo "Installed $(basename "$package") and $(in_root "$dir" "dpkg-query -W -f '\${Package} \${Version}' ardour") in the $suite root"

for path in /usr/lib/vst3/Quintarelo.vst3/Contents/x86_64-linux/Quintarelo.so /usr/bin/quintarelo-render \
            /usr/share/man/man1/quintarelo-render.1.gz /usr/share/doc/quintarelo/copyright; do
    [[ -f $dir$path ]] || fail "the package did not install $path"
done

mapfile -t bundles < <(cd "$dir" && ls -d usr/lib/vst3/*.vst3)
[[ ${bundles[*]} == usr/lib/vst3/Quintarelo.vst3 ]] || fail "expected the one bundle Quintarelo.vst3 in /usr/lib/vst3, found: ${bundles[*]}"
scan_in_root "$dir" "/${bundles[0]}"

if [[ -n $checker ]]; then
    "$checker" write-groove "$dir/tmp/groove.mid"
    in_root "$dir" "cd /tmp && quintarelo-render --bits 32 groove.mid groove.wav" ||
        fail "the packaged quintarelo-render failed in the $suite root"
    "$checker" compare "$dir/tmp/groove.wav"
fi

echo "PASS: the package in a fresh $suite root ($((SECONDS - started)) s)"
