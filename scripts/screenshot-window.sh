#!/usr/bin/env bash
# Makes docs/window.png (Russian) and docs/window-en.png (English): the window on a
# virtual X display (Xvfb) after converting PICTURE, given on its command line as
# "Open with" does, and sending it to the panel emulator, with the "Панель" tab
# showing. Then closes the window as a window manager does and checks that the
# process ends. Run after scripts/build.sh; needs xvfb, xdotool, imagemagick and
# python3 (scripts/install-deps.sh). PALIMAR_BUILD_DIR picks another build folder.
#
#   scripts/screenshot-window.sh [PICTURE] [OUT_DIR]
#
# PICTURE defaults to samples/sample.png; the screenshots in docs/ were made from a
# photograph (see the README for which one and its licence).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${PALIMAR_BUILD_DIR:-build}
app=$root/$build/src/app/palimar
panel=$root/$build/tools/panel/palimar-panel
picture=$(realpath "${1:-samples/sample.png}")
out_dir=$(realpath "${2:-docs}")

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

Xvfb -displayfd 3 -screen 0 1100x680x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 100 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

"$panel" --listen 127.0.0.1:0 >"$work/panel.log" 2>&1 &
pids+=($!)
wait_for 50 grep -q '^listening on ' "$work/panel.log"
host=$(sed -n 's/^listening on //p' "$work/panel.log" | head -n 1)
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

# True once the emulator has logged more show commands than $1.
shown_more_than() { [ "$(grep -c '/view' "$work/panel.log" || true)" -gt "$1" ]; }

# One window per language: converts and sends, is captured, then closed.
shoot() {
  local lang=$1 out=$2 shows_before
  shows_before=$(grep -c '/view' "$work/panel.log" || true)
  # A fresh settings folder, and the working files in the temporary folder.
  rm -rf "$work/config" "$work/run"
  mkdir -p "$work/config" "$work/run"
  (cd "$work/run" && exec env -u http_proxy -u HTTP_PROXY XDG_CONFIG_HOME="$work/config" \
    PALIMAR_LANG="$lang" PALIMAR_DEFAULT_HOST="$host" "$app" "$picture") >"$work/app-$lang.log" 2>&1 &
  local app_pid=$!
  pids+=("$app_pid")
  local window
  window=$(xdotool search --sync --onlyvisible --pid "$app_pid" | head -n 1)
  # The run ends with the device chain: erase, upload, show.
  wait_for 600 shown_more_than "$shows_before"
  sleep 2 # the status line and the panel view have painted
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out"
  echo "Wrote $out (${WIDTH} x ${HEIGHT})"
  python3 - "$window" <<'EOF'
import ctypes, ctypes.util, os, sys
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(os.environ["DISPLAY"].encode())
window = int(sys.argv[1])
event = (ctypes.c_long * 24)()
event[0] = 33                                   # ClientMessage
event[4] = window                               # window
event[5] = x.XInternAtom(d, b"WM_PROTOCOLS", 0)  # message_type
event[6] = 32                                   # format
event[7] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, window, 0, 0, ctypes.byref(event))
x.XFlush(d)
EOF
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "screenshot-window: the window closed but the process is still running" >&2
    return 1
  fi
  wait "$app_pid"
  echo "Closed: the process ended with status $?"
}

shoot ru "$out_dir/window.png"
shoot en "$out_dir/window-en.png"
