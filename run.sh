#!/usr/bin/env bash
# Installs what is missing, builds, and starts Palimar.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
out="$PWD/out"
mkdir -p "$out"
cd "$out"
../build/tools/cli/palimar-cli convert ../samples/sample.png --preview preview.png "$@"
echo "Frame written to $out/arrayadr.bin, preview to $out/preview.png"
