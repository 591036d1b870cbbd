#!/usr/bin/env bash
# Installs what is missing, builds, and starts Palimar.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
out="$PWD/out"
mkdir -p "$out"
cd "$out"

# The controller: PALIMAR_HOST when given, or the one the window saved, otherwise the
# panel emulator on loopback, stopped (by its PID) when this script ends. The window
# saves its address on closing, so an emulator address it saved gets the emulator back
# on the same port.
settings="${XDG_CONFIG_HOME:-$HOME/.config}/Vorlund/Settings.conf"
saved_host=""
[[ -f "$settings" ]] && saved_host=$(sed -n 's/^edHost=//p' "$settings" | head -n 1)
listen=127.0.0.1:0
[[ "$saved_host" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] && { listen=${saved_host#http://}; saved_host=""; }
panel_pid=""
stop_panel() { [[ -z "$panel_pid" ]] || { kill "$panel_pid" 2>/dev/null; wait "$panel_pid" 2>/dev/null; } || true; }
trap stop_panel EXIT
# The upload goes through the user's http_proxy; the emulator on loopback is never
# behind one.
direct=()
if [[ -n "${PALIMAR_HOST:-}" ]]; then
  host="$PALIMAR_HOST"
  export PALIMAR_DEFAULT_HOST="$host"
elif [[ -n "$saved_host" ]]; then
  host="$saved_host"
else
  direct=(env -u http_proxy -u HTTP_PROXY)
  ../build/tools/panel/palimar-panel --listen "$listen" >panel.log 2>&1 &
  panel_pid=$!
  for _ in $(seq 50); do # its first line names the port; give it 5 s at most
    grep -q '^listening on ' panel.log && break
    sleep 0.1
  done
  host=$(sed -n 's/^listening on //p' panel.log | head -n 1)
  [[ -n "$host" ]] || { echo "palimar-panel did not start: $(cat panel.log)" >&2; exit 1; }
  export PALIMAR_DEFAULT_HOST="$host"
  echo "Panel emulator at $host (PALIMAR_HOST=URL sends to a real controller instead)"
fi

# The window where there is a display; without one, the command-line tool converts
# the sample picture and sends it.
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  "${direct[@]}" ../build/src/app/palimar "$@"
else
  "${direct[@]}" ../build/tools/cli/palimar-cli convert ../samples/sample.png --preview preview.png --send "$host" "$@"
  echo "Frame written to $out/arrayadr.bin, preview to $out/preview.png"
fi
