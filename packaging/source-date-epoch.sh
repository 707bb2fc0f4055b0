#!/usr/bin/env bash
# Prints the time that stands for the sources in everything the package build stamps: the last
# commit's, else, outside a git checkout, the changelog's latest entry.
set -euo pipefail

packaging=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

git -C "$packaging" log -1 --format=%ct 2>/dev/null || dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp
