#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as .clang-format says; prints what
# clang-format would change and fails if anything. Format a file with `clang-format -i FILE`.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# A clone's files are git's; a tree without git (an exported tree, or a chroot without the
# program) is searched, less the build folders that .gitignore leaves out.
if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -type d -name 'build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi

# clang-format given no file reads its standard input, and passes.
if [[ ${#files[@]} -eq 0 ]]; then
    echo "found no C++ files to check in $root" >&2
    exit 1
fi

clang-format --dry-run --Werror "${files[@]}"
echo "Formatting: ${#files[@]} C++ files as .clang-format lays them out"
