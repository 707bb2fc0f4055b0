#!/usr/bin/env bash
# Installs the Debian packages that building Quintarelo needs (with --package, also packaging
# it; with --tests, also testing it), skipping those already installed. Uses sudo when not root.
set -euo pipefail

# The renderer's pictures and the editor draw text with a font; JUCE finds the font folders
# through fontconfig's configuration, and draws no text without one. The build patches its copy of
# the framework's VST 3 wrapper (framework-fixes/). The renderer reads its options with CLI11,
# and help2man makes its man page of its --help. It writes FLAC through libsndfile, whose soname
# is the same in Debian 12 and 13, where libFLAC's is not.
packages=(cmake g++ make pkg-config patch fonts-dejavu-core fontconfig-config libcli11-dev help2man libsndfile1-dev)

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ -f $root/build/juce-7.0.5/complete ]]; then
    # The private copy of Debian 12's JUCE (scripts/fetch-juce.sh) brings the framework's sources,
    # not the libraries and headers they build against, which Debian 12's package depends on.
    packages+=(libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
               libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev)
else
    packages+=(juce-modules-source)
fi

# The Debian package: CPack computes its Depends with dpkg-shlibdeps, on the binaries that file
# finds, and lintian checks the result. The test suite builds the package too.
if [[ "${1:-}" == "--package" || "${1:-}" == "--tests" ]]; then
    packages+=(dpkg-dev file lintian)
fi

if [[ "${1:-}" == "--tests" ]]; then
    # The editor tests show the plug-in's window on a virtual X display (xvfb-run needs xauth) and
    # read it back through Xlib; its text needs the font above.
    packages+=(libgtest-dev libbenchmark-dev ardour xvfb xauth libx11-dev)
    # The test command first checks the C++ files' layout.
    packages+=(clang-format)
    # The check for processes a suite leaves running is a Python 3 script.
    packages+=(python3)
    # The renderer's FLAC files are decoded, and their headers read, by the reference tools
    # rather than by the library that wrote them.
    packages+=(flac)
    # The fuzzer: clang only recommends its sanitizer and libFuzzer runtimes (libclang-rt-14-dev),
    # and llvm brings the symbolizer that puts source lines into the stack of a crash.
    packages+=(clang libclang-rt-14-dev llvm)
    # The LV2 bundle's tests: a host of the project's own on lilv, with the LV2 headers and LV2's
    # core bundle (lv2-dev, which also brings lv2_validate, whose checker is sordi's), and
    # lilv's tools that read the bundle as hosts do.
    packages+=(liblilv-dev lv2-dev sordi lilv-utils)
    # The release tests install the package in fresh Debian roots, and build there the working
    # tree, copied as git lists it.
    packages+=(debootstrap git)
    # The renderer's tests trace it with strace: its calls to the file system, to see each file on
    # the disk before it is named and where it looks for its bundle, and with a display, its
    # connections and processes. They also write on a FAT volume, which cannot make a file without
    # a name.
    packages+=(strace fusefat dosfstools)
    # The LV2 bundle in the hosts that speak LV2: Ardour's Lua session (ardour7-lua, with the
    # ardour package above) and jalv, headless and with its GTK window, under a JACK server on
    # the dummy backend; the JACK client that plays into jalv and records it builds against
    # libjack.
    packages+=(jalv jackd2 libjack-jackd2-dev)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
