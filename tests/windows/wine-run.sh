#!/usr/bin/env bash
# Runs Windows programs under Wine, every step bounded by a timeout.
#   wine-run.sh --new-prefix PREFIX           creates a fresh 64-bit Wine prefix
#   wine-run.sh PREFIX SECONDS PROGRAM ARGS   runs PROGRAM on its own X server, then stops Wine
set -uo pipefail

export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

if [[ "${1:-}" == "--new-prefix" ]]; then
    export WINEPREFIX="$2"
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    unset DISPLAY
    timeout -k 10 300 wineboot -u
    status=$?
    timeout -k 5 60 wineserver -w
    timeout 20 wineserver -k 2>/dev/null
    [[ -f "$WINEPREFIX/system.reg" ]] || { echo "wine-run: no prefix made (status $status)" >&2; exit 1; }
    exit "$status"
fi

export WINEPREFIX="$1"
seconds="$2"
shift 2
# The program's own timeout runs inside the X server's script, so the server always goes with it.
bash "$(dirname "$0")/../support/with-xvfb.sh" 1280x1024x24 timeout -k 10 "$seconds" wine "$@"
status=$?
timeout 20 wineserver -k 2>/dev/null
((status == 124)) && echo "wine-run: $1 did not finish within $seconds s" >&2
exit "$status"
