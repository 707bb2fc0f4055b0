#!/usr/bin/env bash
# Installs the Debian packages that building Quintarelo needs (with --package, also packaging
# it; with --tests, also testing it; with --arm64, also cross-building it for arm64 and running
# the arm64 build's tests under qemu; with --windows, also cross-building the VST 3 bundle for
# Windows x64 and running its tests under Wine), skipping those already installed. Uses sudo when
# not root.
# usage: install-packages.sh [--package] [--tests] [--arm64] [--windows]
set -euo pipefail

packaging=false testing=false arm64=false windows=false

for option in "$@"; do
    case $option in
        --package) packaging=true ;;
        --tests) testing=true ;;
        --arm64) arm64=true ;;
        --windows) windows=true ;;
        *) echo "usage: install-packages.sh [--package] [--tests] [--arm64] [--windows]" >&2; exit 2 ;;
    esac
done

# The renderer's pictures and the editor draw text with a font; JUCE finds the font folders
# through fontconfig's configuration, and draws no text without one. The build patches its copy of
# JUCE's VST 3 wrapper (juce-fixes/). The renderer reads its options with CLI11,
# and help2man makes its man page of its --help. It writes FLAC through libsndfile, whose soname
# is the same in Debian 12 and 13, where libFLAC's is not. It reads the record of the options in
# its pictures with libpng and checksums the chunks it adds with zlib, both of which JUCE builds
# against too.
packages=(cmake g++ make pkg-config patch fonts-dejavu-core fontconfig-config libcli11-dev help2man libsndfile1-dev
          libpng-dev zlib1g-dev)
# The Python module is built with pybind11 for the system's Python 3, against its headers, and
# returns NumPy arrays.
packages+=(pybind11-dev python3-dev python3-numpy)

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ -f $root/build/juce-7.0.5/complete ]]; then
    # The private copy of Debian 12's JUCE (scripts/fetch-juce.sh) brings JUCE's sources,
    # not the libraries and headers they build against, which Debian 12's package depends on.
    packages+=(libfreetype-dev libjpeg-dev
               libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev)
else
    packages+=(juce-modules-source)
fi

# The Debian package: CPack computes its Depends with dpkg-shlibdeps, on the binaries that file
# finds, and lintian checks the result. The test suites build the package too, the arm64 one too.
if [[ $packaging == true || $testing == true || $arm64 == true ]]; then
    packages+=(dpkg-dev file lintian)
fi

if [[ $testing == true ]]; then
    # The editor tests show the plug-in's window on a virtual X display (xvfb-run needs xauth) and
    # read it back through Xlib; its text needs the font above.
    packages+=(libgtest-dev libbenchmark-dev ardour xvfb xauth libx11-dev)
    # The test command first checks the C++ files' layout.
    packages+=(clang-format)
    # The check for processes a suite leaves running is a Python 3 script. The Python module's
    # tests decode the renderer's WAV files with soundfile and run the module in a PyTorch
    # DataLoader's workers.
    packages+=(python3 python3-soundfile python3-torch)
    # The renderer's FLAC files are decoded, and their headers read, by the reference tools
    # rather than by the library that wrote them.
    packages+=(flac)
    # The renderer's WAV files are read by the programs others open them with: sox, ffprobe and
    # ffmpeg, and libsndfile's sndfile-info.
    packages+=(sox ffmpeg sndfile-programs)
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
    # connections and processes. They also write on file systems that cannot make a file without
    # a name: a FAT volume, and a folder bound through FUSE by bindfs, whose locks hold between
    # the processes that use the mount.
    packages+=(strace fusefat dosfstools bindfs)
    # The LV2 bundle in the hosts that speak LV2: Ardour's Lua session (ardour7-lua, with the
    # ardour package above) and jalv, headless and with its GTK window, under a JACK server on
    # the dummy backend; the JACK client that plays into jalv and records it builds against
    # libjack.
    packages+=(jalv jackd2 libjack-jackd2-dev)
    # MusE plays the LV2 bundle over JACK too, following the JACK transport, which jackd2's
    # jack_transport starts; jack_capture records MusE's output.
    packages+=(muse jack-capture)
    # The cluster test splits a batch into a Slurm job array on a one-node cluster of its own:
    # Slurm's controller, node daemon and client commands, and munge, which signs their messages.
    packages+=(slurm-wlm munge)
    # The test of the docs' GNU parallel recipe runs it over ssh, against an sshd of its own.
    packages+=(parallel openssh-server)
fi

if [[ $arm64 == true ]]; then
    # Debian's cross compilers, and the arm64 builds of the libraries the bundles link; the X11
    # headers are the same files for every architecture, and the plug-in loads X11 when it runs.
    # JUCE's modules are source: the x86-64 package's serve. qemu runs the build's own programs
    # (the binary-data generator, JUCE's LV2 helper) and the tests, with the arm64 C++ runtime.
    packages+=(crossbuild-essential-arm64 qemu-user
               libfreetype-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64 zlib1g-dev:arm64 libstdc++6:arm64)
    # The renderer writes FLAC through arm64's libsndfile; CLI11 is headers, the same for both.
    packages+=(libsndfile1-dev:arm64)
    # The tests built for arm64: GoogleTest, the lilv host's lilv and LV2 headers, and the engine
    # benchmark's Google Benchmark.
    packages+=(libgtest-dev:arm64 liblilv-dev:arm64 libbenchmark-dev:arm64)
fi

if [[ $windows == true ]]; then
    # Debian's MinGW-w64 compilers, the -posix ones, whose C++ runtime has the threads JUCE uses,
    # and zlib for MinGW-w64, which Debian's JUCE builds against. Wine runs the build's
    # binary-data generator and the tests; GoogleTest for MinGW-w64 is built from its sources; the
    # zip is written with Python's zipfile.
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 googletest python3)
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

# The arm64 packages come from the same archive once dpkg knows the architecture.
if [[ $arm64 == true ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    "${as_root[@]}" dpkg --add-architecture arm64
fi

"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
