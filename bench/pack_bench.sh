#!/usr/bin/env bash
# Times packing a station of incompressible WEM files three ways, in one run:
# wavelore-pack on every core, wavelore-pack --threads 1, and Info-ZIP's zip -6 on the
# same files. Prints wall time, throughput, peak resident memory and the ratios.
#
#   bench/pack_bench.sh [COUNT [MIB]]     default: 900 files of 3 MiB
#
# Environment: BUILD (build folder, default build), WORK (scratch folder, default
# /tmp/wavelore-pack-bench; needs room for the files and one package), THREADS
# (default: every core), CHECK=1 (also test the package with unzip -t and python's
# zipfile), KEEP=1 (keep the generated files for the next run).
set -euo pipefail

count=${1:-900}
mib=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
work=${WORK:-${TMPDIR:-/tmp}/wavelore-pack-bench}
cores=$(nproc)
threads=${THREADS:-$cores}

if [ ! -x /usr/bin/time ] || ! command -v zip >/dev/null; then
  echo "GNU time or zip is missing: install the Debian packages time and zip" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -DWAVELORE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target wavelore-pack make_bench_wems >/dev/null

# Only a folder this script made is ever emptied: WORK may name any folder, even $HOME.
marker="$work/.wavelore-pack-bench"
if [ -d "$work" ] && [ ! -e "$marker" ] && [ -n "$(ls -A "$work")" ]; then
  echo "$work holds files this benchmark did not write; set WORK to an empty or new folder" >&2
  exit 1
fi
mkdir -p "$work"
touch "$marker"

bytes=$((mib * 1024 * 1024))
files="$work/files"
stamp="$count x $bytes"
if [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -rf "$files"
  mkdir -p "$files"
  echo "Writing $count files of $mib MiB to $files ..."
  "$build/bench/make_bench_wems" "$files" "$count" "$bytes"
  echo "$stamp" >"$work/stamp"
fi
total_mb=$(awk -v c="$count" -v b="$bytes" 'BEGIN { printf "%.1f", c * b / 1e6 }')

# Runs one command under GNU time; prints "seconds peak_kib".
measure() {
  local output=$1
  shift
  rm -f "$output"
  cat "$files"/*.wem >/dev/null # the same warm page cache for every contender
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.2f %d\n", s, rss }' "$work/time.txt"
}

package="$work/station.qpk"
pack=("$build/bin/wavelore-pack" build --game fc5 --type new --list "$files/list.xml" --out "$package")

echo "Packing $count x $mib MiB ($total_mb MB) on $cores cores; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
read -r zip_s zip_kib < <(cd "$files" && measure "$work/zip.zip" zip -6 -q "$work/zip.zip" ./*.wem)
rm -f "$work/zip.zip"
read -r one_s one_kib < <(measure "$package" "${pack[@]}" --threads 1)
read -r all_s all_kib < <(measure "$package" "${pack[@]}" --threads "$threads")
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"

if [ "${CHECK:-0}" = 1 ]; then
  echo "Checking $package ($(stat -c %s "$package") bytes) ..."
  unzip -tqq "$package"
  python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); bad = z.testzip()
sys.exit(f"damaged entry {bad}" if bad else 0)' "$package"
  echo "unzip -t and python zipfile: all entries good"
fi
rm -f "$package"
if [ "${KEEP:-0}" != 1 ]; then
  rm -rf "$files"
  rm -f "$work/stamp" "$work/time.txt" "$marker"
  rmdir "$work" 2>/dev/null || true
fi

awk -v mb="$total_mb" -v cores="$cores" -v threads="$threads" \
    -v zs="$zip_s" -v zk="$zip_kib" -v os="$one_s" -v ok="$one_kib" -v ts="$all_s" -v tk="$all_kib" 'BEGIN {
  printf "\n%-32s %9s %9s %12s\n", "", "wall s", "MB/s", "peak RSS MB"
  printf "%-32s %9.2f %9.1f %12.1f\n", "zip -6 -q", zs, mb / zs, zk / 1024
  printf "%-32s %9.2f %9.1f %12.1f\n", "wavelore-pack --threads 1", os, mb / os, ok / 1024
  printf "%-32s %9.2f %9.1f %12.1f\n", "wavelore-pack --threads " threads, ts, mb / ts, tk / 1024
  ratio = ts / zs
  efficiency = (mb / ts) / (cores * mb / os)
  printf "\nwall time / zip -6:               %.3f  (target at most 0.25)  %s\n", ratio, (ratio <= 0.25 ? "met" : "MISSED")
  printf "throughput / (cores x 1 thread):  %.3f  (target at least 0.70) %s\n", efficiency, (efficiency >= 0.70 ? "met" : "MISSED")
  printf "peak RSS:                         %.1f MB (target at most 150) %s\n", tk / 1024, (tk / 1024 <= 150 ? "met" : "MISSED")
}'
