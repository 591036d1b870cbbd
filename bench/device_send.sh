#!/usr/bin/env bash
# Measures the device link against the panel emulator on loopback:
#  1. from the start of `palimar-cli send` to the moment the emulator has answered
#     the show request (median of 10 sends, erase + upload + show each);
#  2. 20 uploads in a row (palimar-cli send --no-erase --no-show), in uploads and
#     megabytes a second.
# usage: bench/device_send.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli="$build/tools/cli/palimar-cli"
panel="$build/tools/panel/palimar-panel"
work=$(mktemp -d)
panel_pid=""
cleanup() {
  [[ -z "$panel_pid" ]] || { kill "$panel_pid" 2>/dev/null; wait "$panel_pid" 2>/dev/null; } || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every line the emulator prints, stamped on arrival (bash's clock, no process per line).
stamp() { while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done; }
"$panel" --listen 127.0.0.1:0 > >(stamp >"$work/panel.log") 2>&1 &
panel_pid=$!
for _ in $(seq 50); do
  grep -q 'listening on ' "$work/panel.log" 2>/dev/null && break
  sleep 0.1
done
host=$(sed -n 's/^[0-9.]* listening on //p' "$work/panel.log" | head -n 1)
[[ -n "$host" ]] || { echo "palimar-panel did not start" >&2; exit 1; }

head -c 1920000 /dev/urandom >"$work/arrayadr.bin"
cd "$work"

to_show=()
for run in $(seq 10); do
  start=$EPOCHREALTIME
  timeout 60 "$OLDPWD/$cli" send --host "$host" >/dev/null
  sleep 0.05 # let the stamping loop catch up
  shown=$(awk -v start="$start" '$1 >= start && $2 == "GET" && $3 == "/view2" {print $1; exit}' panel.log)
  to_show+=("$(awk -v a="$start" -v b="$shown" 'BEGIN {printf "%.1f", (b - a) * 1000}')")
done
median=$(printf '%s\n' "${to_show[@]}" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}')
echo "send start to show request answered, ms (10 runs): ${to_show[*]}"
echo "median: $median ms"

start=$EPOCHREALTIME
for run in $(seq 20); do
  timeout 60 "$OLDPWD/$cli" send --host "$host" --no-erase --no-show >/dev/null
done
end=$EPOCHREALTIME
uploads=$(grep -c 'POST /upload 200' panel.log)
awk -v a="$start" -v b="$end" 'BEGIN {
  s = b - a
  printf "20 uploads in a row: %.2f s, %.1f uploads/s, %.1f MB/s of frame data\n", s, 20 / s, 20 * 1.92 / s
}'
echo "uploads accepted by the emulator in all: $uploads (expected 30)"
