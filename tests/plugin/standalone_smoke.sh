#!/usr/bin/env bash
# Starts the standalone program under a virtual X display and checks that it stays up and shows
# a top-level window titled "Zarv".
# Usage: standalone_smoke.sh PROGRAM [SECONDS [SETTINGS_FILE [HOME]]]
# With SETTINGS_FILE, the program starts with that file as its settings file; with HOME, the
# program runs with that home folder, which is kept, else with a temporary one.
set -u
program=$1
seconds=${2:-10}

if [ $# -ge 4 ]; then
    home=$4
else
    home=$(mktemp -d)
    trap 'rm -rf "$home"' EXIT
fi

if [ $# -ge 3 ]; then
    mkdir -p "$home/.config"
    cp "$3" "$home/.config/Zarv.settings"
fi

# Inside xvfb-run: start the program, wait for its window, keep it up, then stop it.
inner=$(cat <<'INNER'
set -u
"$PROGRAM" > "$HOME/out.log" 2>&1 &
pid=$!
found=0
for _ in $(seq 1 60); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"Zarv"'; then found=1; break; fi
    kill -0 $pid 2>/dev/null || break
    sleep 0.5
done
if [ $found -ne 1 ]; then
    echo "no window titled Zarv appeared"; cat "$HOME/out.log"; kill -9 $pid 2>/dev/null; exit 1
fi
sleep "$SECONDS_UP"
if ! kill -0 $pid 2>/dev/null; then
    echo "the program exited early"; cat "$HOME/out.log"; exit 1
fi
kill $pid; sleep 1; kill -9 $pid 2>/dev/null
echo "window \"Zarv\" shown and the program stayed up for $SECONDS_UP s"
exit 0
INNER
)

HOME=$home XDG_CONFIG_HOME=$home/.config PROGRAM=$program SECONDS_UP=$seconds \
    timeout 120 "$(dirname "$0")/../support/with-xvfb.sh" 1280x1024x24 bash -c "$inner"
