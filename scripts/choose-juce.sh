#!/usr/bin/env bash
# Finds the JUCE 7.0.5 to build with and prints the CMake arguments that select it: nothing for the
# system's own (Debian 12's juce-modules-source), -DJUCE_DIR=... for the private copy that
# scripts/fetch-juce.sh makes. With --fetch-juce it makes that copy when there is none. When the
# system offers only another version, it says what it found and what to do, and fails.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wanted=7.0.5
fetch=false
[[ ${1:-} == --fetch-juce ]] && fetch=true

if $fetch || [[ -f $root/build/juce-$wanted/complete ]]; then
    echo "-DJUCE_DIR=$("$root/scripts/fetch-juce.sh")"
    exit 0
fi

stop() {
    cat >&2 <<EOF
Quintarelo is built on JUCE $wanted, but $1.
To build it here, run:

    bash scripts/build-and-install.sh --fetch-juce

which downloads Debian 12's JUCE $wanted packages (checked by apt against the Debian archive's
signature) into build/juce-$wanted and builds against that copy. This system's apt sources and
packages stay as they are.
EOF
    exit 1
}

# An installed JUCE decides, whatever the package archive offers.
installed=$(find /usr/lib /usr/local/lib -maxdepth 4 -path '*/cmake/JUCE-*' -name JUCEConfigVersion.cmake 2>/dev/null | sort | head -n 1 || true)

if [[ -n $installed ]]; then
    version=$(sed -n 's/^set(PACKAGE_VERSION "\([^"]*\)").*/\1/p' "$installed")
    [[ $version == "$wanted" ]] && exit 0
    stop "this system has JUCE ${version:-of an unknown version} ($(dirname "$installed"))"
fi

candidate() { apt-cache policy juce-modules-source 2>/dev/null | sed -n 's/^ *Candidate: *//p'; }

if ! command -v apt-cache >/dev/null; then
    stop "this system has no JUCE and no apt to install Debian's"
fi

offered=$(candidate)

# A fresh system may not have read its package lists yet.
if [[ -z $offered || $offered == "(none)" ]]; then
    as_root=()
    [[ $(id -u) -ne 0 ]] && as_root=(sudo)
    "${as_root[@]}" apt-get update -qq >/dev/null 2>&1 || true
    offered=$(candidate)
fi

case $offered in
    "$wanted"+*|"$wanted"-*) exit 0 ;;
    ""|"(none)") stop "this system's packages offer no JUCE (no package juce-modules-source)" ;;
    *) stop "this system's packages offer JUCE ${offered%%+*} (juce-modules-source $offered)" ;;
esac
