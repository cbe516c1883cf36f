#!/usr/bin/env bash
# Builds the library, the unit tests and the LV2 bundle with its host tests under ThreadSanitizer in
# ./build-tsan and runs the tests in which threads meet: a host saving and restoring while the
# message thread changes the sound, the editor closed while audio plays, the randomiser's search
# beside a playing processor, and the LV2 plug-in and its UI in the project's lilv host (among them
# instances made and freed on a host's thread while the message thread runs their callbacks).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [[ ! -f build-tsan/build.ninja ]]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARV_TSAN=ON -DZARV_BUILD_BENCH=OFF
fi
cmake --build build-tsan --target zarv_tests zarv_lv2_tests zarv_lv2_ui_tests

# A report fails the run; nothing is suppressed.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
build-tsan/tests/zarv_tests \
    --gtest_filter='SoundHandOver.*:ZarvEditorWindows.ClosingTheEditorWhileTheProcessorPlays*:Levelling.LiveAudioThread*'
DISPLAY=:none build-tsan/tests/plugin/zarv_lv2_tests
tests/support/with-xvfb.sh 1280x1024x24 build-tsan/tests/plugin/zarv_lv2_ui_tests
