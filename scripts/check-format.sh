#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as .clang-format says; prints what
# clang-format would change and fails if anything. Format a file with `clang-format -i FILE`.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "Formatting: ${#files[@]} C++ files as .clang-format lays them out"
