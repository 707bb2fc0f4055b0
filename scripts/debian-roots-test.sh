#!/usr/bin/env bash
# The release tests: builds the Debian packages, installs them in fresh Debian 12 and Debian 13
# roots next to each release's Ardour, whose VST 3 scanner must index the instrument in
# /usr/lib/vst3 and whose LV2 host must render a groove through the LV2 bundle in /usr/lib/lv2;
# each renders through the installed VST 3 bundle with the packaged renderer, and Debian 12 through
# the packaged Python module too, whose package apt must refuse beside Debian 13's Python. It
# builds the project from source in Debian 13, whose LV2 bundle in ~/.lv2 renders in Ardour too and
# whose Python module renders for that Python. Each render is checked against the engine model bit
# for bit. Needs root (through sudo when run as a user) and the Debian package archive. The roots'
# base systems and downloaded packages are kept in root's ~/.cache/quintarelo/debian-roots.
# usage: debian-roots-test.sh [--package PACKAGE.deb]   (python3-quintarelo's package beside it)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tests="$root/build/tests"
roots="$root/tests/debian-roots"

"$root/scripts/install-packages.sh" --tests

# Making and mounting the roots takes root: a user's run gets it through sudo, as the packages'
# installation does, and builds as the user.
as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
    sudo true || {
        echo "FAIL: the Debian-root tests need root (debootstrap, chroot and mounts), through sudo when run as a user" >&2
        exit 1
    }
fi

# Each root is made and mounted in a mount namespace of its own, which a chroot whose root is not
# a mount point (as package builders use) cannot make: there the tests are skipped, saying why.
if ! reason=$("${as_root[@]}" unshare --mount --propagation private true 2>&1); then
    echo "Skipped the Debian-root tests: this machine cannot make a mount namespace for their roots: $reason"
    exit 0
fi

# The render checks link the engine model, which lives in the test build.
(cd "$root" && cmake --preset tests >/dev/null &&
    cmake --build --preset tests --parallel "$(nproc)" --target quintarelo_foreign_render_check quintarelo_ardour_groove_check)
checker=$(find "$tests" -type f -name quintarelo_foreign_render_check -perm -u+x | head -n 1)
groove_check=$(find "$tests" -type f -name quintarelo_ardour_groove_check -perm -u+x | head -n 1)

# The test command hands in the package it built from the test tree; alone, this builds a Release.
if [[ ${1:-} == --package ]]; then
    package=$(realpath "${2:?usage: debian-roots-test.sh [--package PACKAGE.deb]}")
else
    package="$root/$("$root/scripts/package.sh" | tail -n 1)"
fi
python_package=$(dirname "$package")/python3-$(basename "$package")

# root_test SCRIPT ARGUMENTS...: runs one of the tests' scripts as root and says how long it took.
# Called where a failure is handled (after ||), where set -e stops nothing inside it: the status
# is kept by hand.
root_test() {
    local started=$SECONDS status=0
    "${as_root[@]}" bash "$roots/$1" "${@:2}" || status=$?
    echo "Took $(( SECONDS - started )) s: $*"
    return "$status"
}

# The Debian 12 root waits mostly on downloads and dpkg, so it runs beside the Debian 13 ones.
bookworm_log="$root/build/debian-roots-bookworm.log"
mkdir -p "$root/build"
root_test install_test.sh bookworm "$package" "$python_package" "$groove_check" "$checker" >"$bookworm_log" 2>&1 &
bookworm=$!

# A failure still waits for the Debian 12 root, which cleans up after itself.
status=0
root_test install_test.sh trixie "$package" "$python_package" "$groove_check" "$checker" || status=$?
[[ $status -ne 0 ]] || root_test source_build_test.sh trixie "$groove_check" "$checker" || status=$?

bookworm_status=0
wait "$bookworm" || bookworm_status=$?
cat "$bookworm_log"
(( status != 0 )) && exit "$status"
exit "$bookworm_status"
