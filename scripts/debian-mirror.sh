#!/usr/bin/env bash
# Prints the Debian mirror this system's apt uses: the first URI ending in /debian in its sources,
# one-line or deb822. Fails with a message when there is none.
set -euo pipefail

{
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f $file ]] || continue
        awk '$1 == "deb" { for (i = 2; i <= NF; ++i) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; ++i) print $i }' "$file"
    done
} | grep -m 1 -E '/debian/?$' || {
    echo "found no Debian mirror (a URI ending in /debian) in /etc/apt/sources.list or /etc/apt/sources.list.d" >&2
    exit 1
}
