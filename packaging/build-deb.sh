#!/usr/bin/env bash
# Turns a configured and built tree into the Debian package: stages what its install rules name,
# strips the binaries as Debian's helpers do, computes Depends from the libraries they need and
# writes the .deb. Same sources and binaries, same bytes: every time stamp is SOURCE_DATE_EPOCH.
set -euo pipefail

build=$(realpath "${1:?usage: build-deb.sh BUILD-DIR OUTPUT.deb}")
output=$(realpath -m "${2:?usage: build-deb.sh BUILD-DIR OUTPUT.deb}")
packaging=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$("$packaging/source-date-epoch.sh")}
export SOURCE_DATE_EPOCH

# Debian's own layout, which dpkg-shlibdeps expects: the package's tree in debian/PACKAGE.
work=$build/package
stage=$work/debian/quintarelo
rm -rf "$work"
mkdir -p "$stage/DEBIAN"

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

bundle_library=$stage/usr/lib/vst3/Quintarelo.vst3/Contents/x86_64-linux/Quintarelo.so
renderer=$stage/usr/bin/quintarelo-render

# Debian's permissions: shared libraries are not executable.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$renderer"

# What dh_strip does, without keeping the debugging symbols apart.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$bundle_library"
strip --remove-section=.comment --remove-section=.note "$renderer"

cp "$packaging/control" "$packaging/changelog" "$work/debian/"
(
    cd "$work"
    dpkg-shlibdeps -Tdebian/substvars "$renderer" "$bundle_library"
    dpkg-gencontrol -cdebian/control -ldebian/changelog -Tdebian/substvars -fdebian/files -P"$stage"
)

(
    cd "$stage"
    find . -type f ! -path './DEBIAN/*' -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums
)
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$(dirname "$output")"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$output" >/dev/null
