#!/usr/bin/env bash
# Makes docs/window.png: the window on a virtual X display (Xvfb) after converting
# samples/sample.png through "Запуск" > "Открыть из файла", with the panel emulator
# as its controller. Run after scripts/build.sh; needs xvfb, xdotool and imagemagick
# (scripts/install-deps.sh). PALIMAR_BUILD_DIR picks another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${PALIMAR_BUILD_DIR:-build}
app=$root/$build/src/app/palimar
panel=$root/$build/tools/panel/palimar-panel
out=${1:-docs/window.png}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tries=$1; shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "screenshot-window: gave up waiting for: $*" >&2
  return 1
}

Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 100 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

"$panel" --listen 127.0.0.1:0 >"$work/panel.log" 2>&1 &
pids+=($!)
wait_for 50 grep -q '^listening on ' "$work/panel.log"
host=$(sed -n 's/^listening on //p' "$work/panel.log" | head -n 1)

# A fresh settings folder, and the working files in the temporary folder.
mkdir -p "$work/config" "$work/run"
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
(cd "$work/run" && exec env -u http_proxy -u HTTP_PROXY XDG_CONFIG_HOME="$work/config" \
  PALIMAR_DEFAULT_HOST="$host" "$app") >"$work/app.log" 2>&1 &
pids+=($!)

window=$(xdotool search --sync --onlyvisible --name '^Palimar$' | head -n 1)
sleep 3 # the browser engine starts and paints its first page
xdotool mousemove --window "$window" 30 11 click 1 # "Запуск"
sleep 1
xdotool mousemove_relative 30 10 click 1 # "Открыть из файла", the menu's first item
sleep 2
xdotool type --delay 10 "$root/samples/sample.png"
xdotool key Return
# The run ends with the device chain: erase, upload, show.
wait_for 600 grep -q '/view' "$work/panel.log"
sleep 1

eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
echo "Wrote $out (${WIDTH} x ${HEIGHT})"
