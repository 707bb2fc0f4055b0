#!/usr/bin/env bash
# Checks the download for Windows: a zip whose one top folder is the VST 3 bundle, laid out as
# Windows hosts look for it, holding the DLL as built, stripped, and the licences as they stand in
# the source tree (bundle_licences_test.sh), and nothing else; every entry, and the DLL's header,
# has the changelog's time.
# usage: zip_test.sh ZIP DLL STRIP SOURCE-ROOT
set -euo pipefail

usage="usage: zip_test.sh ZIP DLL STRIP SOURCE-ROOT"
zip=${1:?$usage}
dll=${2:?$usage}
strip=${3:?$usage}
root=${4:?$usage}
here=$(dirname "${BASH_SOURCE[0]}")

source "$here/../release/checks.sh"

[[ -f $zip ]] || { echo "FAIL: no zip at $zip" >&2; exit 1; }

bundle=Quintarelo.vst3
expected="$bundle/
$bundle/Contents/
$bundle/Contents/Resources/
$bundle/Contents/Resources/CREDITS.md
$bundle/Contents/Resources/LICENSE
$bundle/Contents/x86_64-win/
$bundle/Contents/x86_64-win/Quintarelo.vst3"

# Each entry's name and time, as the zip holds them.
listed=$(python3 -c '
import sys, zipfile
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    print(info.filename, "%04d-%02d-%02d %02d:%02d:%02d" % info.date_time)' "$zip")
names=$(cut -d ' ' -f 1 <<<"$listed")
[[ $names == "$expected" ]] || { fail "the zip's entries differ (< expected, > in the zip):"; diff <(echo "$expected") <(echo "$names") >&2 || true; }

release_date=$(sed -n 's/^ -- [^>]*>  //p' "$root/packaging/changelog" | head -1)
stamp=$(date --utc --date "$release_date" "+%Y-%m-%d %H:%M:%S")
other_times=$(grep -v " $stamp\$" <<<"$listed" || true)
[[ -z $other_times ]] || fail "entries without the changelog's time ($stamp): $other_times"

python3 -m zipfile -e "$zip" "$scratch/unzipped"
SOURCE_DATE_EPOCH=$(date --utc --date "$release_date" +%s) "$strip" -o "$scratch/stripped.dll" "$dll"
cmp -s "$scratch/unzipped/$bundle/Contents/x86_64-win/Quintarelo.vst3" "$scratch/stripped.dll" ||
    fail "the zip's DLL is not the built one, stripped, with the changelog's time"

bash "$here/../release/bundle_licences_test.sh" "$scratch/unzipped/$bundle/Contents/Resources" "$root" || fail "the zip's licences"

echo "$(wc -l <<<"$names") entries, stamped $stamp; the DLL $(stat -c %s "$scratch/stripped.dll") bytes stripped; $(stat -c %s "$zip") bytes zipped"
finish
