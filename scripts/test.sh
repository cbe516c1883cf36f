#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then the unit tests and fuzz
# seeds again under the sanitizers (ZARV_SKIP_SANITIZER=1 leaves them out) and the Windows cross
# build under Wine (ZARV_SKIP_WINDOWS=1 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/configure.sh
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600
if [[ "${ZARV_SKIP_SANITIZER:-0}" != 1 ]]; then
    bash scripts/sanitize.sh
fi
if [[ "${ZARV_SKIP_WINDOWS:-0}" != 1 ]]; then
    bash scripts/windows.sh
fi
