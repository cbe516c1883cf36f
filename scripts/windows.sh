#!/usr/bin/env bash
# Cross-builds the Windows x64 deliverables zarv-win and zarv-vst3 with MinGW-w64 in
# ./build-win and runs their smoke tests under Wine. Called by scripts/test.sh; runs on its own.
# ZARV_WINE_EXPECT_SOUND=OFF drops the check that the VST3 smoke test's note is audible.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs="${ZARV_JOBS:-$(nproc)}"
build=build-win
started=$SECONDS
export ZARV_JOBS="$jobs"
bash scripts/mingw-libs.sh "$build/sysroot"
libraries=$((SECONDS - started))

timeout 600 cmake -S . -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE=cmake/MinGW-w64-x86_64.cmake \
    -DZARV_MINGW_SYSROOT="$PWD/$build/sysroot" \
    -DCMAKE_BUILD_TYPE=Release -DZARV_BUILD_TESTS=ON -DZARV_BUILD_BENCH=OFF --no-warn-unused-cli \
    -DZARV_WINE_EXPECT_SOUND="${ZARV_WINE_EXPECT_SOUND:-ON}" >/dev/null
timeout 3600 cmake --build "$build" -j "$jobs"
compiled=$((SECONDS - started - libraries))
cmake --install "$build" >/dev/null

artefacts="$build/plugin/Zarv_artefacts/Release"
echo "windows: zarv-win  $artefacts/Standalone/Zarv.exe"
echo "windows: zarv-vst3 $artefacts/VST3/Zarv.vst3"
echo "windows: both installed in $build/Zarv-windows-x64"
echo "windows: libraries ${libraries} s, cross build ${compiled} s"

# The Wine tests come last, so their summary closes the output.
timeout 1200 ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 600
