#!/usr/bin/env bash
# Times `palimar-cli convert` from picture file to frame file on the benchmark
# photos: median wall time, median CPU time (user + system, which a busy machine
# disturbs less than the wall time) and peak memory (from /usr/bin/time -v) over
# several runs. Each JPEG is also decoded by a plain single-threaded `djpeg` in the
# same rounds, run for run beside the conversion, so that the ratio of the two holds
# even when the machine is busy.
#
#   bench/end_to_end.sh [-- CONVERT OPTIONS...]
#
# Environment: PALIMAR_CLI (default: build/tools/cli/palimar-cli), PICTURES (default:
# ../shared/bench-pictures beside the repository), RUNS (default 7), LARGE=1 to add a
# 100-megapixel baseline JPEG made from photo-6000x4000.jpg (djpeg | pamscale | cjpeg,
# in a temporary folder; needs libjpeg-turbo-progs and netpbm).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cli="${PALIMAR_CLI:-$root/build/tools/cli/palimar-cli}"
pictures="${PICTURES:-$root/../shared/bench-pictures}"
runs="${RUNS:-7}"
[ "${1:-}" = "--" ] && shift
options=("$@")

[ -x "$cli" ] || { echo "end_to_end.sh: no palimar-cli at $cli (build first)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "end_to_end.sh: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }
djpeg="$(command -v djpeg || true)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a command under /usr/bin/time, appending wall microseconds, CPU seconds and peak
# KiB to the files named by the prefix.
measure() {
    local prefix="$1"; shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -v -o "$work/time" "$@"
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 ))" >>"$prefix.walls"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time" >>"$prefix.peaks"
    awk -F': ' '/(User|System) time \(seconds\)/ { cpu += $2 } END { print cpu }' "$work/time" >>"$prefix.cpus"
}

report() {
    local prefix="$1" name="$2" opts="$3"
    local wall low cpu peak
    wall=$(median <"$prefix.walls"); low=$(sort -n "$prefix.walls" | head -1)
    cpu=$(median <"$prefix.cpus"); peak=$(median <"$prefix.peaks")
    awk -v name="$name" -v opts="$opts" -v wall="$wall" -v low="$low" -v cpu="$cpu" -v peak="$peak" \
        'BEGIN { printf "%-28s %-22s %12.3f %12.3f %12.3f %14.1f\n", name, opts, wall / 1e6, low / 1e6, cpu, peak / 1024 }'
}

pictureList=()
shopt -s nullglob
pictureList+=("$pictures"/*.jpg "$pictures"/*.png)
if [ "${LARGE:-0}" = 1 ]; then
    large="$work/photo-12248x8165.jpg"
    djpeg "$pictures/photo-6000x4000.jpg" | pamscale -xsize 12248 -ysize 8165 | cjpeg -quality 90 >"$large"
    pictureList+=("$large")
fi

printf '%-28s %-22s %12s %12s %12s %14s\n' picture options "median s" "min s" "median CPU s" "peak RSS MB"
for picture in "${pictureList[@]}"; do
    rm -f "$work"/cli.* "$work"/djpeg.*
    for _ in $(seq "$runs"); do
        measure "$work/cli" "$cli" convert "$picture" -o "$work/frame.bin" "${options[@]}"
        if [ -n "$djpeg" ] && [[ "$picture" == *.jpg ]]; then
            measure "$work/djpeg" "$djpeg" -outfile /dev/null "$picture"
        fi
    done
    report "$work/cli" "$(basename "$picture")" "${options[*]:-(default)}"
    if [ -f "$work/djpeg.walls" ]; then
        report "$work/djpeg" "  djpeg, same rounds" "(decode only)"
        awk -v a="$(median <"$work/cli.walls")" -v b="$(median <"$work/djpeg.walls")" \
            'BEGIN { printf "%-28s %-22s %12.2fx\n", "  convert / djpeg", "(median wall)", a / b }'
    fi
done
