#!/usr/bin/env bash
# Times converting music to WEM against libvorbis' own command-line encoder, in one run:
# COUNT generated stereo 44.1 kHz WAV files of SECONDS each, converted by
# `wavelore-pack convert` on every core and encoded by `oggenc -q 6` (the same libvorbis
# quality as our stereo default, 0.6) through `xargs -P <cores>`. Then the peak memory of
# one conversion of a short and a long file, which must not grow with the length.
#
#   bench/convert_bench.sh [COUNT [SECONDS]]     default: 16 files of 240 s
#
# Environment: BUILD (build folder, default build), WORK (scratch folder, default
# /tmp/wavelore-convert-bench; a folder that holds files this script did not write is
# refused, never emptied), THREADS (default: every core), KEEP=1 (keep the generated
# files for the next run).
set -euo pipefail

count=${1:-16}
seconds=${2:-240}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
work=${WORK:-${TMPDIR:-/tmp}/wavelore-convert-bench}
cores=$(nproc)
threads=${THREADS:-$cores}

# oggenc comes with vorbis-tools; GNU time measures both.
missing=()
command -v oggenc >/dev/null || missing+=(vorbis-tools)
[ -x /usr/bin/time ] || missing+=(time)
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The benchmarks are built only on request; this turns them on in the build folder.
cmake -S "$root" -B "$build" -DWAVELORE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target wavelore-pack make_bench_wavs >/dev/null

# Only a folder this script made is ever emptied: WORK may name any folder, even $HOME.
marker="$work/.wavelore-convert-bench"
if [ -d "$work" ] && [ ! -e "$marker" ] && [ -n "$(ls -A "$work")" ]; then
  echo "$work holds files this benchmark did not write; set WORK to an empty or new folder" >&2
  exit 1
fi

files="$work/wav"
stamp="$count x $seconds"
if [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$work"
  mkdir -p "$files" "$work/long"
  touch "$marker"
  echo "Writing $count WAV files of $seconds s to $files ..."
  "$build/bench/make_bench_wavs" "$files" "$count" "$seconds"
  "$build/bench/make_bench_wavs" "$work/long" 1 600
  mv "$work/long/song001.wav" "$work/long/ten-minutes.wav"
  "$build/bench/make_bench_wavs" "$work/long" 1 60
  mv "$work/long/song001.wav" "$work/long/one-minute.wav"
  echo "$stamp" >"$work/stamp"
fi
audio_s=$((count * seconds))

# Runs one command under GNU time; prints "seconds peak_kib".
measure() {
  cat "$files"/*.wav >/dev/null # the same warm page cache for every contender
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    cat "$work/stderr.txt" >&2
    exit 1
  }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.2f %d\n", s, rss }' "$work/time.txt"
}

run_oggenc() {
  rm -rf "$work/ogg" && mkdir -p "$work/ogg"
  (cd "$files" && ls ./*.wav | measure xargs -P "$cores" -I{} oggenc -Q -q 6 -o "$work/ogg/{}.ogg" {})
}
run_ours() {
  rm -rf "$work/wem"
  measure "$build/bin/wavelore-pack" convert --threads "$threads" --out-dir "$work/wem" "$files"/*.wav
}

echo "Converting $count x $seconds s of stereo 44.1 kHz on $cores cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r ogg_s ogg_kib < <(run_oggenc)
read -r our_s our_kib < <(run_ours)
wem_mb=$(du -cm "$work/wem"/*.wem | tail -1 | cut -f1)
ogg_mb=$(du -cm "$work/ogg"/*.ogg | tail -1 | cut -f1)

# One conversion on one thread: the same peak for 1 and 10 minutes means flat memory.
rm -rf "$work/one" && mkdir -p "$work/one"
read -r short_s short_kib < <(measure "$build/bin/wavelore-pack" convert --threads 1 --out-dir "$work/one" "$work/long/one-minute.wav")
read -r long_s long_kib < <(measure "$build/bin/wavelore-pack" convert --threads 1 --out-dir "$work/one" "$work/long/ten-minutes.wav")

awk -v a="$audio_s" -v os="$ogg_s" -v ok="$ogg_kib" -v ws="$our_s" -v wk="$our_kib" -v om="$ogg_mb" -v wm="$wem_mb" \
  -v ss="$short_s" -v sk="$short_kib" -v ls="$long_s" -v lk="$long_kib" -v t="$threads" -v c="$cores" 'BEGIN {
  printf "%-44s %8s %10s %12s %8s\n", "", "wall s", "x realtime", "peak RSS MB", "out MB"
  printf "%-44s %8.2f %10.0f %12.1f %8d\n", "oggenc -q 6 via xargs -P " c " (per process)", os, a / os, ok / 1024, om
  printf "%-44s %8.2f %10.0f %12.1f %8d\n", "wavelore-pack convert --threads " t " (whole)", ws, a / ws, wk / 1024, wm
  printf "ratio wavelore-pack / oggenc wall time: %.3f (goal <= 1.15)\n", ws / os
  printf "one conversion, one thread: 60 s file %.2f s, %.1f MB peak; 600 s file %.2f s, %.1f MB peak\n", ss, sk / 1024, ls, lk / 1024
}'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
if [ "${KEEP:-0}" != 1 ]; then
  rm -rf "$work"
fi
