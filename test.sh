#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless. CMake options
# (e.g. -DPALIMAR_WERROR=ON) pass through to scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh "$@"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
