#!/usr/bin/env bash
# Runs the VST3 test host's editor tests under Wine and checks the picture they keep of the
# plug-in's view with the editor's pixel checker (the view's content starts at its own origin).
#   vst3-editor.sh PREFIX HOST_PROGRAM CHECKER SCREENSHOT.ppm
set -uo pipefail
prefix="$1" program="$2" checker="$3" screenshot="$4"

rm -f "$screenshot"
ZARV_VST3_SCREENSHOT="Z:$screenshot" bash "$(dirname "$0")/wine-run.sh" "$prefix" 180 "$program" \
    --gtest_filter='ZarvVst3Editor.*'
status=$?
[[ -s "$screenshot" ]] || { echo "vst3-editor: the host kept no screenshot of the view" >&2; exit 1; }
timeout 60 python3 "$checker" "$screenshot" --at 0,0 || exit 1
exit "$status"
