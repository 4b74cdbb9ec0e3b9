#!/usr/bin/env bash
# Installs what is missing, then configures and builds Zelvane into build/ (the program runs from build/run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default "$@"
cmake --build --preset default -j"$(nproc)"
