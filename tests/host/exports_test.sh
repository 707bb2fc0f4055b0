#!/usr/bin/env bash
# Checks what the bundle's library exports: the VST 3 module entry points and the embedded
# resources, nothing else of its own, and no symbol left for the host's loader to resolve.
set -euo pipefail

bundle=${1:?usage: exports_test.sh PATH/TO/Quintarelo.vst3}
library=$bundle/Contents/x86_64-linux/Quintarelo.so
[[ -f $library ]] || { echo "FAIL: no library at $library" >&2; exit 1; }

expected=$(sort <<'LIST'
BinaryData::bass_wav
BinaryData::clap_wav
BinaryData::crash_wav
BinaryData::floortom_wav
BinaryData::getNamedResource(char const*, int&)
BinaryData::getNamedResourceOriginalFilename(char const*)
BinaryData::hihat_wav
BinaryData::hihatfoot_wav
BinaryData::hihatopen_wav
BinaryData::namedResourceList
BinaryData::originalFilenames
BinaryData::ride_wav
BinaryData::sharedrum_wav
BinaryData::sharestick_wav
BinaryData::tom1_wav
BinaryData::tom2_wav
GetPluginFactory
ModuleEntry
ModuleExit
LIST
)

exported=$(nm -D --defined-only --format=posix "$library" | awk '{ print $1 }' | c++filt | sort)

if [[ $exported != "$expected" ]]; then
    echo "FAIL: the exported symbols differ (< expected, > exported):" >&2
    diff <(echo "$expected") <(echo "$exported") >&2 || true
    exit 1
fi

# Anything undefined must come from a library the module names as needed.
undefined=$(LD_BIND_NOW=1 ldd -r "$library" 2>&1 | grep -E "undefined symbol|not found" || true)
if [[ -n $undefined ]]; then
    echo "FAIL: unresolved symbols or libraries:" >&2
    echo "$undefined" >&2
    exit 1
fi

echo "PASS: $(wc -l <<<"$exported") exported symbols, all resolved"
