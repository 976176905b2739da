# shellcheck shell=bash disable=SC2034
# Sourced by the portable archive's scripts: a scratch folder $work, removed when the
# script exits together with every process listed in stop_pids, and start_virtual_screen,
# which starts Xvfb on a free display and sets $display.
work=$(mktemp -d)
stop_pids=()
scratch_cleanup() {
  for pid in "${stop_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap scratch_cleanup EXIT

start_virtual_screen() {
  # Xvfb picks a free display and reports it once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  stop_pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  display=:$(cat "$work/display")
}
