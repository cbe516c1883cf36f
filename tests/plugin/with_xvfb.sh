#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and stops the display afterwards.
#   with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGUMENTS...]
# Unlike xvfb-run -a, which picks a display number and then starts the server, the server here
# claims the number itself (a taken one makes it fail and the next is tried), so runs started side
# by side never share or kill each other's display. Numbers start high, away from :0, which
# programs fall back to when DISPLAY is unset.
set -u
screen=$1
shift

server=0
finish() {
    ((server)) && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
}
trap finish EXIT

for number in $(seq 300 399); do
    Xvfb ":$number" -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 50); do
        [[ -S "/tmp/.X11-unix/X$number" ]] && kill -0 "$server" 2>/dev/null && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    sleep 0.2 # a server that lost the race for the number is gone by now
    if kill -0 "$server" 2>/dev/null && [[ -S "/tmp/.X11-unix/X$number" ]]; then
        DISPLAY=":$number" "$@"
        exit $?
    fi
    wait "$server" 2>/dev/null
    server=0
done
echo "with_xvfb: no free display between :300 and :399" >&2
exit 1
