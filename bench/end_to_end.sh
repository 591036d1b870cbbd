#!/usr/bin/env bash
# Times `palimar-cli convert` from picture file to frame file on the benchmark
# photos: median wall time, median CPU time (user + system, which a busy machine
# disturbs less than the wall time) and peak memory (from /usr/bin/time -v) over
# several runs.
#
#   bench/end_to_end.sh [-- CONVERT OPTIONS...]
#
# Environment: PALIMAR_CLI (default: build/tools/cli/palimar-cli), PICTURES (default:
# ../shared/bench-pictures beside the repository), RUNS (default 7).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${PALIMAR_CLI:-$root/build/tools/cli/palimar-cli}"
pictures="${PICTURES:-$root/../shared/bench-pictures}"
runs="${RUNS:-7}"
[ "${1:-}" = "--" ] && shift
options=("$@")

[ -x "$cli" ] || { echo "end_to_end.sh: no palimar-cli at $cli (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "end_to_end.sh: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %-22s %12s %12s %12s %14s\n' picture options "median s" "min s" "median CPU s" "peak RSS MB"
shopt -s nullglob
for picture in "$pictures"/*.jpg "$pictures"/*.png; do
    walls="$work/walls"; cpus="$work/cpus"; peaks="$work/peaks"
    : >"$walls"; : >"$cpus"; : >"$peaks"
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        /usr/bin/time -v -o "$work/time" "$cli" convert "$picture" -o "$work/frame.bin" "${options[@]}"
        end=$(date +%s%N)
        echo "$(( (end - start) / 1000 ))" >>"$walls"
        awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time" >>"$peaks"
        awk -F': ' '/(User|System) time \(seconds\)/ { cpu += $2 } END { print cpu }' "$work/time" >>"$cpus"
    done
    wall=$(median <"$walls"); low=$(sort -n "$walls" | head -1); peak=$(median <"$peaks")
    cpu=$(median <"$cpus")
    awk -v name="$(basename "$picture")" -v opts="${options[*]:-(default)}" -v wall="$wall" \
        -v low="$low" -v cpu="$cpu" -v peak="$peak" \
        'BEGIN { printf "%-28s %-22s %12.3f %12.3f %12.3f %14.1f\n", name, opts, wall / 1e6, low / 1e6, cpu, peak / 1024 }'
done
