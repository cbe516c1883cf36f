#!/usr/bin/env bash
# Configures the Linux build in ./build (Release, Ninja) unless it is configured already.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
