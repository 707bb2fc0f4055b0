#!/usr/bin/env bash
# Runs a command with an X display: the current one, or, without one, a virtual display that
# lives as long as the command.
set -euo pipefail

if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a "$@"
fi

exec "$@"
