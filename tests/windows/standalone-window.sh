#!/usr/bin/env bash
# Starts a Windows standalone program under Wine on its own X server and checks that it
# shows a top-level window with the given title and keeps running for the given seconds.
#   standalone-window.sh PREFIX PROGRAM TITLE SECONDS [SCREEN CHECKER [KEEP.ppm [--click-next]]]
# With SCREEN (WIDTHxHEIGHT, else 1280x1024) and CHECKER, a screenshot of the whole screen taken
# once the window has painted must pass `python3 CHECKER SCREENSHOT.ppm`; KEEP (may be "") keeps
# the last one. --click-next then clicks the editor's next-program button with the X pointer and
# requires the program box to show something else on the screen within a second.
set -uo pipefail
export WINEPREFIX="$1" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
program="$2" title="$3" seconds="$4" screen="${5:-1280x1024}" checker="${6:-}" keep="${7:-}" click="${8:-}"
work="$(mktemp -d)"
xvfb=0 app=0

finish() {
    ((app)) && kill "$app" 2>/dev/null
    timeout 20 wineserver -k 2>/dev/null
    ((xvfb)) && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "standalone-window: $*" >&2
    [[ -s "$work/program.log" ]] && tail -n 20 "$work/program.log" >&2
    exit 1
}

# The X server picks a free display and reports it.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.2; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# A top-level window is a child of the root window: no window manager runs here.
hasWindow() {
    timeout 10 xwininfo -root -children 2>/dev/null | grep -qF "\"$title\": ("
}

timeout -k 10 $((seconds + 210)) wine "$program" >"$work/program.log" 2>&1 &
app=$!
start=$SECONDS
until hasWindow; do
    kill -0 "$app" 2>/dev/null || fail "the program ended before it showed a window \"$title\""
    ((SECONDS - start < 120)) || fail "no window \"$title\" within 120 s"
    sleep 1
done
echo "standalone-window: window \"$title\" shown after $((SECONDS - start)) s"

screenshot() {
    timeout 30 xwd -root -silent >"$work/screen.xwd" || return 1
    xwdtopnm <"$work/screen.xwd" 2>/dev/null | pamdepth 255 >"$work/screen.ppm" || return 1
    [[ -z "$keep" ]] || cp "$work/screen.ppm" "$keep"
}

# The first paint may lag behind the window on a busy machine: a few tries, 30 s at most.
if [[ -n "$checker" ]]; then
    sleep 3
    shown=$SECONDS
    until screenshot && timeout 60 python3 "$checker" "$work/screen.ppm" >"$work/check.log" 2>&1; do
        kill -0 "$app" 2>/dev/null || fail "the program ended before its window passed the check"
        if ((SECONDS - shown >= 30)); then
            cat "$work/check.log" >&2
            fail "the screenshot still fails the check after 30 s"
        fi
        sleep 3
    done
    cat "$work/check.log"
fi

# The next-program button and the program box inside its border, in the editor's own coordinates.
nextButton=(897 43) programBox=(684 33 192 20)
if [[ "$click" == "--click-next" ]]; then
    read -r x y < <(sed -n 's/^editor found at (\([0-9-]*\), \([0-9-]*\)).*/\1 \2/p' "$work/check.log")
    [[ -n "${x:-}" ]] || fail "the checker did not say where the editor is"
    cp "$work/screen.ppm" "$work/before.ppm"
    timeout 10 xdotool mousemove $((x + nextButton[0])) $((y + nextButton[1])) click 1 ||
        fail "xdotool could not click"
    clicked=$(date +%s%N)
    # A screenshot counts when it was taken within the second; converting and comparing it may
    # take longer on a busy machine.
    changed=0
    while (($(date +%s%N) - clicked < 1000000000)); do
        taken=$(date +%s%N)
        screenshot || fail "no screenshot"
        if python3 "$(dirname "$0")/region_changed.py" "$work/before.ppm" "$work/screen.ppm" \
            $((x + programBox[0])) $((y + programBox[1])) "${programBox[2]}" "${programBox[3]}"; then
            changed=1
            break
        fi
    done
    ((changed)) || fail "the program box still shows the old program a second after the click on \">\""
    echo "standalone-window: the program box shows the change on a screenshot taken $(((taken - clicked) / 1000000)) ms after the click"
fi

sleep "$seconds"
kill -0 "$app" 2>/dev/null || fail "the program ended within $seconds s of showing its window"
hasWindow || fail "the window \"$title\" went away within $seconds s"
echo "standalone-window: still running with its window after $seconds s"
