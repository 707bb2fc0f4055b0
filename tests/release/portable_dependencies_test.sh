#!/usr/bin/env bash
# Checks that a built binary needs only the given libraries, all of which every x86-64 desktop
# distribution ships under the same names, and no symbol version newer than Debian 12's C and C++
# runtimes define: one build then runs on Debian 12 and on the releases after it.
set -euo pipefail

binary=${1:?usage: portable_dependencies_test.sh BINARY ALLOWED-LIBRARY...}
shift
allowed=("$@")

# Debian 12's glibc 2.36 and GCC 12's libstdc++ and libgcc_s.
declare -A newest=([GLIBC]=2.36 [GLIBCXX]=3.4.30 [CXXABI]=1.3.13 [GCC]=12.0.0)

# The other libraries version their symbols with one tag that has not changed since their soname.
stable_tags=(LIBJPEG_6.2 PNG16_0 libsndfile.so.1.0)

[[ -f $binary ]] || { echo "FAIL: no binary at $binary" >&2; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

headers=$("${OBJDUMP:-objdump}" -p "$binary")

mapfile -t needed < <(awk '$1 == "NEEDED" { print $2 }' <<<"$headers")
echo "NEEDED: ${needed[*]}"

for library in "${needed[@]}"; do
    [[ " ${allowed[*]} " == *" $library "* ]] || fail "$library is needed but not allowed (allowed: ${allowed[*]})"
done

# Every version the binary asks of its libraries, one a line, e.g. GLIBCXX_3.4.30.
mapfile -t versions < <(sed -n '/^Version References:/,$p' <<<"$headers" | awk 'NF == 4 && $1 ~ /^0x/ { print $4 }' | sort -u)
[[ ${#versions[@]} -gt 0 ]] || fail "found no symbol versions: the check would pass anything"

declare -A highest=()

for version in "${versions[@]}"; do
    if [[ " ${stable_tags[*]} " == *" $version "* ]]; then
        continue
    fi

    if [[ ! $version =~ ^([A-Z]+)_([0-9.]+)$ || -z ${newest[${BASH_REMATCH[1]}]:-} ]]; then
        fail "needs $version, which is neither a runtime's numbered version nor a known stable tag"
        continue
    fi

    namespace=${BASH_REMATCH[1]}
    current=${highest[$namespace]:-0}
    highest[$namespace]=$(printf '%s\n%s\n' "$current" "${BASH_REMATCH[2]}" | sort -V | tail -1)
done

for namespace in $(printf '%s\n' "${!highest[@]}" | sort); do
    top=${highest[$namespace]}
    limit=${newest[$namespace]}
    echo "highest ${namespace}_$top (at most ${namespace}_$limit)"

    if [[ $(printf '%s\n%s\n' "$top" "$limit" | sort -V | tail -1) != "$limit" ]]; then
        fail "needs ${namespace}_$top, newer than Debian 12's ${namespace}_$limit"
    fi
done

finish
