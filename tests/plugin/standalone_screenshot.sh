#!/usr/bin/env bash
# Starts the standalone program on a 1280 x 870 virtual screen, takes a screenshot once its window
# "Zarv" is up and checks the editor's pixels. Usage: standalone_screenshot.sh PROGRAM CHECKER [KEEP.ppm]
set -u
program=$1
checker=$2
keep=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
sleep 3 # the first paint and a few timer ticks
xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 > "$HOME/screen.ppm"
kill $pid; sleep 1; kill -9 $pid 2>/dev/null
exit 0
INNER
)

HOME=$work XDG_CONFIG_HOME=$work/.config PROGRAM=$program \
    timeout 120 "$(dirname "$0")/../support/with-xvfb.sh" 1280x870x24 bash -c "$inner" || exit 1
if [ -n "$keep" ]; then cp "$work/screen.ppm" "$keep"; fi
python3 "$checker" "$work/screen.ppm"
