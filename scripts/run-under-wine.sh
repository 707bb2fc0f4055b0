#!/usr/bin/env bash
# Runs a Windows program under Wine 8, in a fresh prefix of its own that is removed afterwards,
# with Wine's debug channels off, and ends the prefix's wineserver and the services it started
# before it returns the program's exit status, so that no process of Wine outlives the program
# and no run sees what another left in a prefix. A display is used only where DISPLAY names one.
# The Windows tree's toolchain file runs the build's programs and the tests through this
# (cmake/x86_64-w64-mingw32.cmake).
# usage: run-under-wine.sh PROGRAM.exe [ARGUMENT]...
set -euo pipefail

wine=/usr/lib/wine/wine64
[[ -x $wine ]] || { echo "run-under-wine.sh: no $wine (package wine64)" >&2; exit 1; }

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quintarelo-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here is .NET or a web page, and their installers would ask for a download.
export WINEDLLOVERRIDES="mscoree,mshtml="

end_wine() {
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    /usr/lib/wine/wineserver -w 2>/dev/null || true
    rm -rf "$prefix"
}
trap end_wine EXIT

# Ended from outside, the program is ended with everything else in the prefix, at once: it is
# waited for in the background, since a signal to a shell that waits for a command in the
# foreground takes effect only once that command has ended.
trap 'exit 143' TERM INT

# Wine says on stderr that it made the prefix, and that its 32-bit half, which is not installed,
# is missing; the program's own output is left as it is, and its input is this script's.
status=0
"$wine" "$@" <&0 2> >(grep -v -e "^wine: created the configuration directory" -e "syswow64" \
                               -e "^wine: configuration in .* has been updated" >&2) &
wait $! || status=$?
exit $status
