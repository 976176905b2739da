#!/usr/bin/env bash
# Saves a PNG of every screen of the window (game selection, the main screen after each
# game with its empty-list hint, a button with the keyboard's focus, several rows selected,
# the overlays, a package build in progress with Cancel, the saved message with its path, a
# conversion in progress), drawn on a virtual X screen with openbox as window manager.
# Usage: bash tools/screenshot.sh [output folder]   (default: build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")

bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target wavelore_test_app >/dev/null
mkdir -p "$out"

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and reports it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1

# The data folder too: the conversion shot converts music into it.
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
export XDG_DATA_HOME="$work/data"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
for game in 0 1 2; do
  # Each run starts without a station list; the tracks of a shot live only for that run.
  rm -f "$out/Wavelore.xml"
  QT_QPA_PLATFORM=xcb timeout 60 build/tests/app/wavelore_test_app screenshots "$out" "$game"
done
rm -f "$out/Wavelore.xml"
ls -1 "$out"/*.png
