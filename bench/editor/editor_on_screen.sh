#!/usr/bin/env bash
# The editor window on a virtual 1280 x 870 display for ten seconds while twelve voices play:
# prints how long it took to open and its message thread's share of one core.
# Usage: bench/editor/editor_on_screen.sh [BUILD_DIR]
set -eu
build=${1:-build}
exec "$(dirname "$0")/../../tests/support/with-xvfb.sh" 1280x870x24 "$build/bench/zarv_bench" \
    --benchmark_filter='BM_EditorOpening|BM_EditorOnScreenTenSeconds'
