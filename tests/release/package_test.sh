#!/usr/bin/env bash
# Makes the Debian package of this build tree twice with CPack and checks it: the same bytes both
# times, exactly the files it should hold where Debian expects them (the VST 3 bundle in
# /usr/lib/vst3, the LV2 bundle in /usr/lib/lv2), stripped binaries, Depends computed from them, a
# man page that renders cleanly, the licences, in each bundle too, the LV2 bundle found there by
# its URI, nothing lintian calls an error or a warning, and no path of the source or build folder
# in any of its files. Its renderer, run under strace, must look for its bundle only in ~/.vst3 and
# /usr/lib/vst3, then in that order; where strace cannot trace, that is left out and the test
# skipped. The package is for the Debian architecture given, its VST 3 library in the bundle's
# folder for the processor given (x86_64, aarch64). Another processor's renderer runs under the
# emulator given, which strace then traces with it. Where QUINTARELO_PYTHON names the Python the
# build's module is for, the package python3-quintarelo is checked too: its files, its Depends on
# that Python and NumPy, and its module imported by that Python from the package's tree, rendering
# with the bundle in ~/.vst3 what the packaged renderer renders, and looking for no bundle anywhere
# else.
set -euo pipefail

usage="usage: package_test.sh BUILD-DIR SOURCE-ROOT DEBIAN-ARCHITECTURE PROCESSOR [EMULATOR AND ITS ARGUMENTS]"
build=$(realpath "${1:?$usage}")
root=$(realpath "${2:?$usage}")
architecture=${3:?$usage}
processor=${4:?$usage}
shift 4
emulator=("$@")

source "$root/tests/release/checks.sh"

# How readelf names each processor.
declare -A machines=([x86_64]="Advanced Micro Devices X86-64" [aarch64]=AArch64)
machine=${machines[$processor]:?"no machine known for $processor"}

for copy in first second; do
    if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/$copy" >"$scratch/$copy.log" 2>&1; then
        cat "$scratch/$copy.log" >&2
        echo "FAIL: cpack could not make the package" >&2
        exit 1
    fi
done

deb=$scratch/first/quintarelo_1.0.0_${architecture}.deb
python_deb=$scratch/first/python3-quintarelo_1.0.0_${architecture}.deb
python=${QUINTARELO_PYTHON:-}
packages=("$deb")
[[ -z $python ]] || packages+=("$python_deb")

for package in "${packages[@]}"; do
    cmp -s "$package" "$scratch/second/$(basename "$package")" || fail "two packages $(basename "$package") of the same build differ"
    echo "package $(basename "$package"): $(stat -c %s "$package") bytes"
done
[[ -n $python || ! -e $python_deb ]] || fail "a build without the Python module made $(basename "$python_deb")"

# mode, owner and path of every file, and nothing else
expected=(
    "-rw-r--r-- root/root ./usr/lib/lv2/Quintarelo.lv2/CREDITS.md"
    "-rw-r--r-- root/root ./usr/lib/lv2/Quintarelo.lv2/LICENSE"
    "-rw-r--r-- root/root ./usr/lib/lv2/Quintarelo.lv2/dsp.ttl"
    "-rw-r--r-- root/root ./usr/lib/lv2/Quintarelo.lv2/libQuintarelo.so"
    "-rw-r--r-- root/root ./usr/lib/lv2/Quintarelo.lv2/manifest.ttl"
    "-rw-r--r-- root/root ./usr/lib/lv2/Quintarelo.lv2/ui.ttl"
    "-rw-r--r-- root/root ./usr/lib/vst3/Quintarelo.vst3/Contents/Resources/CREDITS.md"
    "-rw-r--r-- root/root ./usr/lib/vst3/Quintarelo.vst3/Contents/Resources/LICENSE"
    "-rw-r--r-- root/root ./usr/lib/vst3/Quintarelo.vst3/Contents/${processor}-linux/Quintarelo.so"
    "-rw-r--r-- root/root ./usr/share/doc/quintarelo/CREDITS.md"
    "-rw-r--r-- root/root ./usr/share/doc/quintarelo/changelog.gz"
    "-rw-r--r-- root/root ./usr/share/doc/quintarelo/copyright"
    "-rw-r--r-- root/root ./usr/share/lintian/overrides/quintarelo"
    "-rwxr-xr-x root/root ./usr/share/quintarelo/render-shares.sbatch"
    "-rwxr-xr-x root/root ./usr/bin/quintarelo-render"
    "-rw-r--r-- root/root ./usr/share/man/man1/quintarelo-render.1.gz")
expected=$(printf '%s\n' "${expected[@]}" | sort)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
if [[ $files != "$expected" ]]; then
    fail "the package's files differ (< expected, > packaged):"
    diff <(echo "$expected") <(echo "$files") >&2 || true
fi

for field in Package Version Architecture; do
    echo "$field: $(dpkg-deb -f "$deb" "$field")"
done
[[ $(dpkg-deb -f "$deb" Package Version Architecture) == $'Package: quintarelo\nVersion: 1.0.0\nArchitecture: '"$architecture" ]] ||
    fail "the package is not quintarelo 1.0.0 for $architecture"

# Each library the binaries may need comes from one of these, in Debian 12 and 13 alike.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
mapfile -t depended < <(tr ',' '\n' <<<"$depends" | awk 'NF { print $1 }')
for package in libc6 libstdc++6; do
    [[ " ${depended[*]} " == *" $package "* ]] || fail "Depends lacks $package: it was not computed from the binaries"
done
for package in "${depended[@]}"; do
    [[ " libc6 libgcc-s1 libstdc++6 libfreetype6 libpng16-16 libjpeg62-turbo zlib1g libsndfile1 " == *" $package "* ]] ||
        fail "Depends names $package, which no allowed library comes from"
done

tree=$scratch/tree
dpkg-deb -x "$deb" "$tree"

binaries=(usr/lib/vst3/Quintarelo.vst3/Contents/${processor}-linux/Quintarelo.so usr/lib/lv2/Quintarelo.lv2/libQuintarelo.so
          usr/bin/quintarelo-render)

for binary in "${binaries[@]}"; do
    ! readelf -S "$tree/$binary" | grep -q '\.symtab' || fail "$binary is not stripped"
    [[ $(readelf -h "$tree/$binary" | awk -F: '/Machine:/ { gsub (/^ +/, "", $2); print $2 }') == "$machine" ]] ||
        fail "$binary is not built for $machine"
done

# The URI is how sessions find the plug-in again: the packaged turtle must name the one it always had.
uri=https://quorvek.invalid/plugins/quintarelo
listed=$(LV2_PATH=$tree/usr/lib/lv2 lv2ls 2>&1 || true)
[[ $listed == "$uri" ]] || fail "LV2 hosts find in the package's /usr/lib/lv2 \"$listed\", not exactly $uri"

for licences in usr/lib/vst3/Quintarelo.vst3/Contents/Resources usr/lib/lv2/Quintarelo.lv2; do
    bash "$root/tests/release/bundle_licences_test.sh" "$tree/$licences" "$root" >/dev/null || fail "the licences in /$licences are not the source tree's"
done

copyright=$tree/usr/share/doc/quintarelo/copyright
for line in "Upstream-Name: Quintarelo" "License: GPL-3+" "License: MIT" " Permission is hereby granted, free of charge, to any person"; do
    grep -qxF "$line" "$copyright" || fail "the copyright file has no line \"$line\""
done

! grep -rlF -e "$root" -e "$build" "$tree" || fail "the files above hold the path of the source or the build folder"

if [[ -n $python ]]; then
    # The module's package: the module where Debian's Python 3 looks, and its documents.
    version=$("$python" -c 'import sys; print(f"{sys.version_info.major}.{sys.version_info.minor}")')
    tag=$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
    module=usr/lib/python3/dist-packages/quintarelo$tag
    expected=("-rw-r--r-- root/root ./$module"
              "-rw-r--r-- root/root ./usr/share/doc/python3-quintarelo/changelog.gz"
              "-rw-r--r-- root/root ./usr/share/doc/python3-quintarelo/copyright")
    files=$(dpkg-deb -c "$python_deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort)
    [[ $files == "$(printf '%s\n' "${expected[@]}" | sort)" ]] || fail "python3-quintarelo's files differ: $files"

    control=$(dpkg-deb -f "$python_deb" Package Version Architecture Section Recommends)
    [[ $control == $'Package: python3-quintarelo\nVersion: 1.0.0\nArchitecture: '"$architecture"$'\nSection: python\nRecommends: quintarelo (= 1.0.0)' ]] ||
        fail "python3-quintarelo's control fields are: $control"

    # The Python it was built for and no other, NumPy, and the libraries the module needs.
    depends=$(dpkg-deb -f "$python_deb" Depends)
    echo "python3-quintarelo Depends: $depends"
    next="${version%.*}.$(( ${version#*.} + 1 ))"
    [[ $depends == "python3 (>= $version~), python3 (<< $next), python3-numpy, "* ]] ||
        fail "python3-quintarelo does not depend on Python $version alone and NumPy: $depends"
    mapfile -t depended < <(tr ',' '\n' <<<"${depends#*python3-numpy, }" | awk 'NF { print $1 }')
    for package in "${depended[@]}"; do
        [[ " libc6 libgcc-s1 libstdc++6 zlib1g " == *" $package "* ]] || fail "python3-quintarelo depends on $package"
    done

    python_tree=$scratch/python-tree
    dpkg-deb -x "$python_deb" "$python_tree"
    ! readelf -S "$python_tree/$module" | grep -q '\.symtab' || fail "$module is not stripped"
    ! grep -rlF -e "$root" -e "$build" "$python_tree" || fail "python3-quintarelo holds the path of the source or the build folder"
fi

if command -v lintian >/dev/null; then
    findings=$(lintian "${packages[@]}" 2>&1 | grep -v "running with root privileges" || true)
    grep -E '^[EW]: ' <<<"$findings" && fail "lintian reports errors or warnings"
else
    fail "lintian is not installed (scripts/install-packages.sh --tests installs it)"
fi

page=$tree/usr/share/man/man1/quintarelo-render.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
[[ -z $warnings ]] || fail "the man page renders with warnings: $warnings"
MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "quintarelo-render \[options\] IN.mid OUT.wav" ||
    fail "the man page shows no synopsis of the command"

if reason=$(strace_refused); then
    skip "where the packaged renderer looks for its bundle: $reason"
else
    # Run from the package's tree, with an empty home folder, then with the bundle in ~/.vst3.
    renderer=$tree/usr/bin/quintarelo-render
    home=$scratch/home
    mkdir -p "$home"
    cp "$root/tools/demo/demo-groove.mid" "$scratch/groove.mid"
    cd "$scratch"

    HOME=$home run_traced alone.log "${emulator[@]}" "$renderer" --tail 0 groove.mid alone.wav 2>/dev/null || true
    mkdir "$home/.vst3"
    cp -r "$tree/usr/lib/vst3/Quintarelo.vst3" "$home/.vst3/"
    HOME=$home run_traced users.log "${emulator[@]}" "$renderer" --tail 0 groove.mid users.wav >/dev/null || fail "the packaged renderer failed with the bundle in ~/.vst3"
    [[ -s users.wav ]] || fail "the packaged renderer wrote no WAV file with the bundle in ~/.vst3"
    grep -qF "openat(AT_FDCWD, \"$home/.vst3/Quintarelo.vst3/Contents/${processor}-linux/Quintarelo.so\"" users.log ||
        fail "the packaged renderer did not load the bundle in ~/.vst3"

    for log in alone.log users.log; do
        ! traced_paths "$log" | grep -F -e "$root" -e "$build" || fail "the packaged renderer looked into the source or build folder ($log, above)"
        ! traced_paths "$log" | grep -F .vst3 | grep -v -e "^$home/.vst3/Quintarelo.vst3" -e "^/usr/lib/vst3/Quintarelo.vst3" ||
            fail "the packaged renderer looked for a bundle outside ~/.vst3 and /usr/lib/vst3 ($log, above)"
    done

    mapfile -t searched < <(grep -oE "\"($home/.vst3|/usr/lib/vst3)/Quintarelo.vst3\"" alone.log | tr -d '"' | awk '!seen[$0]++')
    [[ ${searched[*]} == "$home/.vst3/Quintarelo.vst3 /usr/lib/vst3/Quintarelo.vst3" ]] ||
        fail "with no bundle in ~/.vst3, the packaged renderer looked for one in: ${searched[*]:-nothing} (not ~/.vst3, then /usr/lib/vst3)"

    if [[ -n $python ]]; then
        # The packaged module, imported by the system's Python from the package's tree, plays the
        # bundle in ~/.vst3 as the packaged renderer does, and looks for no other.
        HOME=$home run_traced users-float.log "${emulator[@]}" "$renderer" --quiet --bits 32 groove.mid users-float.wav ||
            fail "the packaged renderer failed to render floats"
        HOME=$home PYTHONPATH=$python_tree/usr/lib/python3/dist-packages run_traced module.log "$python" -c "
import numpy, quintarelo, soundfile
samples, _ = soundfile.read('users-float.wav', dtype='float32', always_2d=True)
assert quintarelo.__file__.startswith('$python_tree/'), quintarelo.__file__
assert numpy.array_equal(quintarelo.render('groove.mid'), samples.T), 'the module renders other samples than the renderer'
" || fail "the packaged module did not render what the packaged renderer renders"
        ! traced_paths module.log | grep -F -e "$root" -e "$build" || fail "the packaged module looked into the source or build folder (above)"
        ! traced_paths module.log | grep -F .vst3 | grep -v -e "^$home/.vst3/Quintarelo.vst3" -e "^/usr/lib/vst3/Quintarelo.vst3" ||
            fail "the packaged module looked for a bundle outside ~/.vst3 and /usr/lib/vst3 (above)"
    fi
fi

finish
