#!/usr/bin/env bash
# Times how long the window takes to appear, started from the unpacked portable archive
# and from the build folder (build/installed-bin/wavelore, the same kind of program), on a
# virtual X screen, each with an empty home. Run by hand, never by the tests:
#
#   bash bench/window_start.sh [ARCHIVE [RUNS]]     (default: build-portable's archive, 5)
#
# Each run counts from the start of the process until a window named Wavelore is mapped
# (xdotool search --sync); the first run of each warms the page cache and is shown apart.
# Installs xdotool if it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
archive=$(realpath "${1:-$(ls build-portable/wavelore-*-linux-x86_64.tar.gz)}")
runs=${2:-5}
build_program=$PWD/build/installed-bin/wavelore
[ -x "$build_program" ] || { echo "no $build_program: build first" >&2; exit 1; }
command -v xdotool >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xdotool >/dev/null

# shellcheck source=tools/portable/scratch.sh
source tools/portable/scratch.sh
tar -xzf "$archive" -C "$work"
start_virtual_screen
export DISPLAY=$display

# Seconds from start until the window is mapped.
start_once() {
  local program=$1 home
  home=$(mktemp -d -p "$work")
  mkdir -m 700 "$home/runtime"
  local start end pid
  start=$(date +%s.%N)
  env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" "$program" >/dev/null 2>&1 &
  pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name Wavelore >/dev/null
  end=$(date +%s.%N)
  kill "$pid" && wait "$pid" 2>/dev/null || true
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

report() {
  local label=$1 program=$2 first times
  first=$(start_once "$program")
  times=$(for _ in $(seq "$runs"); do start_once "$program"; done | sort -n)
  printf '%-28s first %.3f s, then median %.3f s (min %.3f, max %.3f) of %d\n' "$label" "$first" \
    "$(echo "$times" | sed -n "$(((runs + 1) / 2))p")" "$(echo "$times" | head -1)" "$(echo "$times" | tail -1)" "$runs"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
report "portable (unpacked archive)" "$work/Wavelore/wavelore"
report "build folder" "$build_program"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
