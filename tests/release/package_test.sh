#!/usr/bin/env bash
# Builds the Debian package from this build tree twice and checks it: the same bytes both times,
# exactly the files it should hold where Debian expects them, stripped binaries, Depends computed
# from them, a man page that renders cleanly, the licences, and nothing lintian calls an error or
# a warning.
set -euo pipefail

build=${1:?usage: package_test.sh BUILD-DIR SOURCE-ROOT}
root=${2:?usage: package_test.sh BUILD-DIR SOURCE-ROOT}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

deb=$scratch/first.deb
bash "$root/packaging/build-deb.sh" "$build" "$deb"
bash "$root/packaging/build-deb.sh" "$build" "$scratch/second.deb"
cmp -s "$deb" "$scratch/second.deb" || fail "two packages of the same build differ"
echo "package: $(stat -c %s "$deb") bytes"

# mode, owner and path of every file, and nothing else
expected=$(sort <<'LIST'
-rwxr-xr-x root/root ./usr/bin/quintarelo-render
-rw-r--r-- root/root ./usr/lib/vst3/Quintarelo.vst3/Contents/Resources/CREDITS.md
-rw-r--r-- root/root ./usr/lib/vst3/Quintarelo.vst3/Contents/Resources/LICENSE
-rw-r--r-- root/root ./usr/lib/vst3/Quintarelo.vst3/Contents/x86_64-linux/Quintarelo.so
-rw-r--r-- root/root ./usr/share/doc/quintarelo/CREDITS.md
-rw-r--r-- root/root ./usr/share/doc/quintarelo/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/quintarelo/copyright
-rw-r--r-- root/root ./usr/share/lintian/overrides/quintarelo
-rw-r--r-- root/root ./usr/share/man/man1/quintarelo-render.1.gz
LIST
)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
if [[ $files != "$expected" ]]; then
    fail "the package's files differ (< expected, > packaged):"
    diff <(echo "$expected") <(echo "$files") >&2 || true
fi

for field in Package Version Architecture; do
    echo "$field: $(dpkg-deb -f "$deb" "$field")"
done
[[ $(dpkg-deb -f "$deb" Package Version Architecture) == $'Package: quintarelo\nVersion: 1.0.0\nArchitecture: amd64' ]] ||
    fail "the package is not quintarelo 1.0.0 for amd64"

# Each library the binaries may need comes from one of these, in Debian 12 and 13 alike.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
mapfile -t depended < <(tr ',' '\n' <<<"$depends" | awk 'NF { print $1 }')
for package in libc6 libstdc++6; do
    [[ " ${depended[*]} " == *" $package "* ]] || fail "Depends lacks $package: it was not computed from the binaries"
done
for package in "${depended[@]}"; do
    [[ " libc6 libgcc-s1 libstdc++6 libfreetype6 libpng16-16 libjpeg62-turbo zlib1g " == *" $package "* ]] ||
        fail "Depends names $package, which no allowed library comes from"
done

tree=$scratch/tree
dpkg-deb -x "$deb" "$tree"

for binary in usr/bin/quintarelo-render usr/lib/vst3/Quintarelo.vst3/Contents/x86_64-linux/Quintarelo.so; do
    ! readelf -S "$tree/$binary" | grep -q '\.symtab' || fail "$binary is not stripped"
done

page=$tree/usr/share/man/man1/quintarelo-render.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
[[ -z $warnings ]] || fail "the man page renders with warnings: $warnings"
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "quintarelo-render \[options\] IN.mid OUT.wav" ||
    fail "the man page shows no synopsis of the command"

copyright=$tree/usr/share/doc/quintarelo/copyright
for line in "Upstream-Name: Quintarelo" "License: GPL-3+" "License: MIT" " Permission is hereby granted, free of charge, to any person"; do
    grep -qxF "$line" "$copyright" || fail "the copyright file has no line \"$line\""
done

if command -v lintian >/dev/null; then
    findings=$(lintian "$deb" 2>&1 | grep -v "running with root privileges" || true)
    grep -E '^[EW]: ' <<<"$findings" && fail "lintian reports errors or warnings"
else
    fail "lintian is not installed (scripts/install-packages.sh --tests installs it)"
fi

[[ $failures -eq 0 ]] || exit 1
echo "PASS"
