#!/usr/bin/env bash
# Builds the unit tests and the fuzz seed runners under AddressSanitizer and
# UndefinedBehaviourSanitizer in ./build-san and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build-san/build.ninja ]]; then
    cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARV_SANITIZE=ON -DZARV_BUILD_BENCH=OFF
fi
cmake --build build-san --target zarv_tests zarv_fuzz_corpora
# Each test is a process of its own, and a sanitized one takes a second or more to start, so they
# run side by side.
ctest --test-dir build-san -j "$(nproc)" --output-on-failure --timeout 600 -L 'unit|corpus'
