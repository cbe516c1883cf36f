#!/usr/bin/env bash
# Installs what is missing, builds the Linux standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/configure.sh
cmake --build build --target zarv-linux
exec build/plugin/Zarv_artefacts/Release/Standalone/Zarv "$@"
