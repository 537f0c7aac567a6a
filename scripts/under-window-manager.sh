#!/usr/bin/env bash
# Runs a command under a window manager: openbox on a virtual X display of
# its own (Xvfb picks a display number no one uses), the command's windows
# on it through Qt's X platform. Exits with the command's status, or 77 (a
# skipped test) when Xvfb or openbox is not installed
# (scripts/packages.sh installs both).
set -uo pipefail

if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  echo "under-window-manager: Xvfb or openbox is not installed" >&2
  exit 77
fi

dir=$(mktemp -d)
xvfb=""
wm=""
finish() {
  [[ -n "$wm" ]] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
for _ in $(seq 300); do
  [[ -s "$dir/display" ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -s "$dir/display" ]]; then
  echo "under-window-manager: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
display=":$(tr -d '[:space:]' <"$dir/display")"

# openbox runs its start-up command once it manages the screen.
DISPLAY="$display" openbox --sm-disable --startup "touch $dir/managing" >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 300); do
  [[ -e "$dir/managing" ]] && break
  kill -0 "$wm" 2>/dev/null || break
  sleep 0.1
done
if [[ ! -e "$dir/managing" ]]; then
  echo "under-window-manager: openbox did not start" >&2
  cat "$dir/openbox.log" >&2
  exit 1
fi

DISPLAY="$display" QT_QPA_PLATFORM=xcb "$@"
