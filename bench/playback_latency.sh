#!/usr/bin/env bash
# What a user hears after pressing the play key: the time from the key press to the first
# sound at a real sound server, and the silence when switching to another track while one
# plays. Run by hand, never by the tests:
#
#   bench/playback_latency.sh [ROUNDS]     (default 10)
#
# A PulseAudio daemon of its own (a null sink, its monitor recorded with parec), a virtual X
# screen with openbox, and the installed-layout window (build/installed-bin/wavelore) with a
# list of two steady tones, driven with xdotool (Space, Down, Escape). Two runs: the machine
# as it is ("idle"), then "loaded": the same window measuring the loudness of LOAD_TRACKS
# four-minute tracks meanwhile (every core but one) and stress-ng keeping every core busy at
# the window's own priority. bench/playback_latency.py presses the keys and reads the
# recording.
#
# Environment: BUILD (build folder, default build), WINDOW (the window's program, default
# BUILD's installed-bin/wavelore; a copy of another build to compare), SERVER (desktop: the
# sound server at the priority a desktop gives it, the default; normal: at every program's),
# XDISPLAY (X display to use, default: a free one), LOAD_TRACKS (default 600), STRESS
# (stress-ng workers, default: one per core; 0 for none), ONLY (idle or loaded: that run
# alone), WORK (scratch folder, default a new one under /tmp, removed at the end; a given
# one is kept, with its tracks for the next run, and the window's output in window.log).
# Needs pulseaudio, pulseaudio-utils, xdotool, openbox, Xvfb and stress-ng (Debian 12:
# apt-get install pulseaudio pulseaudio-utils xdotool openbox xvfb stress-ng).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
rounds=${1:-10}
load_tracks=${LOAD_TRACKS:-600}
stress=${STRESS:-$(nproc)}
program=${WINDOW:-$build/installed-bin/wavelore}
packer=$build/bin/wavelore-pack
for tool in pulseaudio parec pactl xdotool openbox Xvfb stress-ng python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (see the comment at the top)" >&2; exit 1; }
done
cmake --build "$build" --target wavelore_installed wavelore-pack >/dev/null
if [ ! -x "$program" ] || [ ! -x "$packer" ]; then
  echo "no $program or $packer: build first" >&2
  exit 1
fi

work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Two tones of 8 s (440 and 660 Hz, half of full scale from the first sample), 48 kHz stereo.
mkdir -p "$work/tones"
python3 - "$work/tones" <<'EOF'
import math, struct, sys, wave
for name, freq in (("a", 440.0), ("b", 660.0)):
    with wave.open(f"{sys.argv[1]}/{name}.wav", "wb") as out:
        out.setnchannels(2); out.setsampwidth(2); out.setframerate(48000)
        frames = bytearray()
        for i in range(8 * 48000):
            v = int(16384 * math.sin(2 * math.pi * freq * i / 48000))
            frames += struct.pack("<hh", v, v)
        out.writeframes(bytes(frames))
EOF
"$packer" convert --force --out-dir "$work/tones" "$work/tones/a.wav" "$work/tones/b.wav" >/dev/null

# The loudness work: LOAD_TRACKS names for four different four-minute tracks (hard links: the
# window measures each name as its own track).
if ((load_tracks > 0)) && [ "${ONLY:-}" != idle ] && [ ! -e "$work/load/track$((load_tracks - 1)).wem" ]; then
  rm -rf "$work/load" && mkdir -p "$work/load"
  cmake --build "$build" --target make_bench_wavs >/dev/null 2>&1 || cmake -S "$root" -B "$build" -DWAVELORE_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --target make_bench_wavs >/dev/null
  "$build/bench/make_bench_wavs" "$work/load" 4 240 >/dev/null
  "$packer" convert --out-dir "$work/load" "$work/load"/*.wav >/dev/null
  rm "$work/load"/*.wav
  sources=("$work/load"/*.wem)
  for ((i = 0; i < load_tracks; i++)); do
    ln "${sources[i % ${#sources[@]}]}" "$work/load/track$i.wem"
  done
fi

# The sound server: a null sink as the only output, in a home of its own.
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$work"
[ -d "$XDG_RUNTIME_DIR" ] || mkdir -m 700 "$XDG_RUNTIME_DIR"
# As a desktop runs it (SERVER=desktop, the default): its main thread at nice -11, the thread
# that plays to the sink realtime (SCHED_RR 5), which PulseAudio sets itself when it may
# (root, or the rlimits RTPRIO 5 and NICE 31, as a desktop's rtkit grants them);
# SERVER=normal: at the priority of every other program.
case ${SERVER:-desktop} in
  desktop) server_priority=(--high-priority=yes --realtime=yes) ;;
  normal) server_priority=(--high-priority=no --realtime=no) ;;
  *) echo "SERVER is desktop or normal" >&2; exit 1 ;;
esac
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$work/pulse.log" \
  "${server_priority[@]}" -L "module-null-sink sink_name=bench rate=48000" -L module-native-protocol-unix 2>/dev/null &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
# What it got: the scheduling class, realtime priority and nice value of each of its threads.
echo "sound server (${SERVER:-desktop}): $(ps -L -o comm=,cls=,rtprio=,ni= -p "$server_pid" | awk '{printf "%s%s %s %s %s", sep, $1, $2, $3, $4; sep = "; "}')"
pactl set-default-sink bench
# A desktop's sound server has played before: its first stream ever (a fifth of a second of
# silence in the window's format) is not counted against the window.
head -c 76800 /dev/zero | pacat --raw --format=float32le --rate=48000 --channels=2

# The screen.
if [ -n "${XDISPLAY:-}" ]; then
  Xvfb "$XDISPLAY" -screen 0 1280x960x24 -nolisten tcp 2>"$work/xvfb.log" &
  pids+=($!)
  export DISPLAY=$XDISPLAY
  for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
else
  Xvfb -displayfd 3 -screen 0 1280x960x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
fi
openbox >/dev/null 2>&1 &
pids+=($!)

# The window with LIST's tracks (the two tones first), its game chosen (Return on the first
# game), the first track selected.
run_window() {
  local list=$1 data=$HOME/.local/share/Wavelore
  rm -rf "$data" && mkdir -p "$data"
  cp "$list" "$data/Wavelore.xml"
  "$program" >"$work/window.log" 2>&1 &
  window_pid=$!
  pids+=("$window_pid")
  # A search may fail while another window goes away: it is asked again.
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name Wavelore >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 1
  xdotool search --onlyvisible --name Wavelore windowactivate --sync 2>/dev/null || true
  xdotool key Return
  sleep 1
  xdotool key Home
}

stop_window() {
  kill "$window_pid" 2>/dev/null || true
  wait "$window_pid" 2>/dev/null || true
}

write_list() { # FILE [LOAD]
  {
    echo '<?xml version="1.0" encoding="utf-8" standalone="yes"?><Files>'
    for name in a b; do
      echo "<Music FileName=\"$work/tones/$name.wem\" Name=\"$name\" Volume=\"0\" Duration=\"8\" Condition=\"0-23\"/>"
    done
    if [ "${2:-}" = load ]; then
      for ((i = 0; i < load_tracks; i++)); do
        echo "<Music FileName=\"$work/load/track$i.wem\" Name=\"load $i\" Volume=\"0\" Duration=\"240\" Condition=\"0-23\"/>"
      done
    fi
    echo '</Files>'
  } >"$1"
}

write_list "$work/idle.xml"
write_list "$work/load.xml" load

echo "build: $(git -C "$root" log -1 --format='%h %s' | cut -c1-72)"
if [ "${ONLY:-}" != loaded ]; then
  run_window "$work/idle.xml"
  python3 "$root/bench/playback_latency.py" bench.monitor "$rounds" idle || true
  stop_window
  [ "${ONLY:-}" != idle ] || exit 0
fi

if ((stress > 0)); then
  stress-ng --cpu "$stress" --quiet &
  pids+=($!)
fi
run_window "$work/load.xml"
python3 "$root/bench/playback_latency.py" bench.monitor "$rounds" "loaded ($load_tracks tracks measured, stress-ng --cpu $stress)" || true
stop_window
