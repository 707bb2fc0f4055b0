#!/usr/bin/env bash
# Checks what a Windows host meets in the bundle's DLL: a PE32+ DLL for x86-64 that imports from
# Windows' own DLLs alone (no C++ runtime, libgcc, winpthread or zlib DLL of MinGW-w64's, which a
# Windows machine does not have), that exports the VST 3 entry points and nothing else, and whose
# header holds no link time, so that the same sources give the same bytes.
# usage: dll_interface_test.sh OBJDUMP DLL
set -euo pipefail

usage="usage: dll_interface_test.sh OBJDUMP DLL"
objdump=${1:?$usage}
dll=${2:?$usage}

source "$(dirname "${BASH_SOURCE[0]}")/../release/checks.sh"

[[ -f $dll ]] || { echo "FAIL: no DLL at $dll" >&2; exit 1; }
"$objdump" -p "$dll" >"$scratch/headers"

grep -q "file format pei-x86-64" "$scratch/headers" || fail "not a PE32+ x86-64 image: $(head -2 "$scratch/headers" | tail -1)"
sed -n '/^Characteristics/,/^$/p' "$scratch/headers" | grep -qx $'\tDLL' || fail "not a DLL"

# Every DLL that Windows itself installs in System32 which JUCE's Windows code imports from.
windows_dlls="advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 shell32 shlwapi user32 version wininet winmm ws2_32 wsock32"
imports=$(sed -n 's/^\tDLL Name: //p' "$scratch/headers" | tr 'A-Z' 'a-z' | sed 's/\.dll$//' | sort -u)
[[ -n $imports ]] || fail "no imported DLL listed: the headers are not what was looked for"

for import in $imports; do
    [[ " $windows_dlls " == *" $import "* ]] || fail "imports $import.dll, which is not Windows' own"
done

exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' "$scratch/headers" | sed -n 's/^\t\[ *[0-9]*\] //p' | sort | paste -sd ' ')
[[ $exports == "ExitDll GetPluginFactory InitDll" ]] || fail "exports \"$exports\", not InitDll, ExitDll and GetPluginFactory alone"

stamp=$(sed -n 's/^Time\/Date\t*//p' "$scratch/headers" | head -1)
[[ $stamp == "Thu Jan  1 00:00:00 1970" ]] || fail "the header holds a link time: $stamp"

echo "imports $(paste -sd ' ' <<<"$imports"); exports $exports; $(stat -c %s "$dll") bytes"
finish
