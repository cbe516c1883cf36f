#!/usr/bin/env bash
# Starts the standalone program on a 1280 x 870 virtual screen, takes screenshots once its window
# "Zarv" is up until one passes the check of the editor's pixels (60 s at most: the first paint may
# lag behind the window on a busy machine). Usage: standalone_screenshot.sh PROGRAM CHECKER [KEEP.ppm]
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
shown=$SECONDS
until xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 > "$HOME/screen.ppm" &&
      python3 "$CHECKER" "$HOME/screen.ppm" > "$HOME/check.log" 2>&1; do
    if ! kill -0 $pid 2>/dev/null; then
        echo "the program ended before its editor passed the check"; cat "$HOME/out.log"; exit 1
    fi
    if [ $((SECONDS - shown)) -ge 60 ]; then
        cat "$HOME/check.log"; kill -9 $pid 2>/dev/null; exit 1
    fi
    sleep 1
done
cat "$HOME/check.log"
kill $pid; sleep 1; kill -9 $pid 2>/dev/null
exit 0
INNER
)

HOME=$work XDG_CONFIG_HOME=$work/.config PROGRAM=$program CHECKER=$checker \
    timeout 150 "$(dirname "$0")/../support/with-xvfb.sh" 1280x870x24 bash -c "$inner"
status=$?
if [ -n "$keep" ] && [ -f "$work/screen.ppm" ]; then cp "$work/screen.ppm" "$keep"; fi
exit $status
