#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own: with-xvfb.sh WIDTHxHEIGHTxDEPTH command [args...]
# The server picks a free display itself (-displayfd), so tests running side by side never share
# one; xvfb-run -a can hand two of them the same number, and the first to finish closes the other's.
set -uo pipefail
screen="$1"
shift

work="$(mktemp -d)"
xvfb=""
finish() {
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

# -noreset: when a test closes its last connection, a server that resets refuses the next one for a
# moment, and a second test case in the same program finds no display.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
if [[ ! -s "$work/display" ]]; then
    echo "with-xvfb: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
"$@"
