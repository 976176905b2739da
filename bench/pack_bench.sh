#!/usr/bin/env bash
# Times packing the same files four ways, in one run: Info-ZIP's zip -6, 7-Zip's
# deflate on every core (7zz a -tzip -mx=5), and Wavelore on one thread and on every
# core. Prints wall and CPU time, throughput, peak resident memory, archive size, the
# load average before and after, and the ratios the packer is held to; then, as the
# machine's own limit, one-thread runs side by side on shares of the files.
#
#   bench/pack_bench.sh [COUNT [MIB]]   incompressible WEM files (default 900 of 3 MiB),
#                                       packed by wavelore-pack as a station
#   bench/pack_bench.sh corpus [MB]     the real Wwise files of ../shared/wem-corpus,
#                                       copied over and over to about MB (default 1000),
#                                       packed by the package's zip writer alone
#                                       (build/bench/deflate_chunk_bench): that many
#                                       short files are more than a station holds
#   bench/pack_bench.sh all [COUNT [MIB [MB]]]   both sets, one after the other
#
# Environment: BUILD (build folder, default build), WORK (folder for the files and the
# archives, default a new one from mktemp that is removed at the end; a folder given here
# is never removed, only the archives written into it, and is reused by the next run with
# the same set), CORPUS (default ../shared/wem-corpus), THREADS (default: every core),
# CHECK=1 (also test Wavelore's archive with unzip -t and python's zipfile), KEEP=1 (keep
# the mktemp folder and say where it is).
set -euo pipefail

if [ "${1:-}" = all ]; then
  WORK=${WORK:+$WORK/random} bash "$0" "${2:-900}" "${3:-3}"
  echo
  WORK=${WORK:+$WORK/corpus} exec bash "$0" corpus "${4:-1000}"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
cores=$(nproc)
threads=${THREADS:-$cores}

set_kind=random
if [ "${1:-}" = corpus ]; then
  set_kind=corpus
  target_mb=${2:-1000}
  corpus=${CORPUS:-$root/../shared/wem-corpus}
else
  count=${1:-900}
  mib=${2:-3}
fi

# The benchmark's own tools; the test command needs none of them.
need=()
[ -x /usr/bin/time ] || need+=(time)
command -v zip >/dev/null || need+=(zip)
command -v unzip >/dev/null || need+=(unzip)
command -v 7zz >/dev/null || need+=(7zip)
if ((${#need[@]})); then
  echo "Installing ${need[*]} ..."
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
# The benchmarks are built only on request; this turns them on in the build folder.
cmake -S "$root" -B "$build" -DWAVELORE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target wavelore-pack make_bench_wems deflate_chunk_bench >/dev/null

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/wavelore-pack-bench.XXXXXX")
  if [ "${KEEP:-0}" = 1 ]; then
    echo "The files stay in $work (pass WORK=$work to reuse them)."
  else
    trap 'rm -rf "$work"' EXIT # created above by mktemp: nothing else is in it
  fi
fi
files="$work/files"

# The set is made once per folder; a folder that holds another set is left alone.
if [ "$set_kind" = random ]; then
  bytes=$((mib * 1024 * 1024))
  stamp="random $count x $bytes"
else
  stamp="corpus $target_mb MB of $(cd "$corpus" && ls ./*.wem | wc -l) files"
fi
if [ "$(cat "$work/stamp" 2>/dev/null)" != "$stamp" ]; then
  if [ -e "$files" ]; then
    echo "$files holds another set ($(cat "$work/stamp" 2>/dev/null || echo unknown)); give an empty WORK folder" >&2
    exit 1
  fi
  mkdir -p "$files"
  if [ "$set_kind" = random ]; then
    echo "Writing $count files of $mib MiB to $files ..."
    "$build/bench/make_bench_wems" "$files" "$count" "$bytes"
  else
    echo "Copying the files of $corpus to $files until they hold $target_mb MB ..."
    copied=0
    round=1
    while [ "$copied" -lt $((target_mb * 1000000)) ]; do
      for wem in "$corpus"/*.wem; do
        cp "$wem" "$files/$(printf 'r%04d' "$round")_$(basename "$wem")"
        copied=$((copied + $(stat -c %s "$wem")))
      done
      round=$((round + 1))
    done
  fi
  echo "$stamp" >"$work/stamp"
fi
total_bytes=$(cd "$files" && cat ./*.wem | wc -c)
total_mb=$(awk -v b="$total_bytes" 'BEGIN { printf "%.1f", b / 1e6 }')
file_count=$(cd "$files" && ls ./*.wem | wc -l)

# The same warm page cache for every contender.
warm_cache() { cat "$files"/*.wem >/dev/null; }

# Runs one command under GNU time; prints "wall_s cpu_s peak_kib archive_bytes".
measure() {
  local output=$1
  shift
  rm -f "$output"
  warm_cache
  /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null
  awk -F': ' -v size="$(stat -c %s "$output")" '
    /Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i] }
    /User time \(seconds\)/ { cpu += $2 }
    /System time \(seconds\)/ { cpu += $2 }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.2f %.2f %d %d\n", s, cpu, rss, size }' "$work/time.txt"
}

if [ "$set_kind" = random ]; then
  ours="$work/station.qpk"
  first="$work/one-thread.qpk"
  one=("$build/bin/wavelore-pack" build --game fc5 --type new --list "$files/list.xml" --out "$first" --threads 1)
  all=("$build/bin/wavelore-pack" build --game fc5 --type new --list "$files/list.xml" --out "$ours" --threads "$threads")
  ours_label=wavelore-pack
else
  ours="$work/corpus.zip"
  first="$work/one-thread.zip"
  one=("$build/bench/deflate_chunk_bench" "$files" "$first" 1 256 keep)
  all=("$build/bench/deflate_chunk_bench" "$files" "$ours" "$threads" 256 keep)
  ours_label="zip writer"
fi

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Packing $file_count files, $total_mb MB, on $cores cores; load average before: $load_before"
read -r zip_s zip_cpu zip_kib zip_size < <(cd "$files" && measure "$work/zip.zip" zip -6 -q "$work/zip.zip" ./*.wem)
rm -f "$work/zip.zip"
read -r sz_s sz_cpu sz_kib sz_size < <(cd "$files" && measure "$work/7z.zip" 7zz a -tzip -mx=5 "-mmt=$threads" -bd -bso0 -bsp0 "$work/7z.zip" ./*.wem)
rm -f "$work/7z.zip"
read -r one_s one_cpu one_kib one_size < <(measure "$first" "${one[@]}")
read -r all_s all_cpu all_kib all_size < <(measure "$ours" "${all[@]}")

# What the machine itself gives when every core deflates: as many one-thread runs as
# threads, side by side, each on its share of the files (every n-th file), with nothing
# shared between them. Their wall time (the slowest run's) is the best any pipeline can
# reach on this machine; cores that slow each other down show here, not in one thread.
shares="$work/shares"
rm -rf "$shares"
for ((k = 0; k < threads; k++)); do mkdir -p "$shares/$k"; done
if [ "$set_kind" = random ]; then
  python3 - "$files/list.xml" "$shares" "$threads" <<'PY'
import sys, xml.etree.ElementTree as ET
source, folder, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
music = ET.parse(source).getroot().findall("Music")
for k in range(n):
    root = ET.Element("Files")
    root.extend(music[k::n])
    ET.ElementTree(root).write(f"{folder}/{k}/list.xml", encoding="utf-8", xml_declaration=True)
PY
  share_run() { "$build/bin/wavelore-pack" build --game fc5 --type new --list "$shares/$1/list.xml" --out "$shares/$1/out.qpk" --threads 1; }
else
  i=0
  for wem in "$files"/*.wem; do
    ln "$wem" "$shares/$((i % threads))/"
    i=$((i + 1))
  done
  share_run() { "$build/bench/deflate_chunk_bench" "$shares/$1" "$shares/$1/out.zip" 1 256 keep; }
fi
warm_cache
side_start=$(date +%s.%N)
for ((k = 0; k < threads; k++)); do share_run "$k" >/dev/null & done
wait
side_s=$(awk -v a="$side_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }')
rm -rf "$shares"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
echo "Load average after: $load_after"

if [ "${CHECK:-0}" = 1 ]; then
  echo "Checking $ours ($(stat -c %s "$ours") bytes) ..."
  unzip -tqq "$ours"
  python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1]); bad = z.testzip()
sys.exit(f"damaged entry {bad}" if bad else 0)' "$ours"
  echo "unzip -t and python zipfile: all entries good"
fi
# The entries' deflate data and CRCs must not depend on the thread count (a package's
# generated entries carry the build time, so whole files may differ by their dates).
same=$(python3 -c 'import itertools, sys, zipfile
def entries(path):
    with zipfile.ZipFile(path) as z, open(path, "rb") as f:
        for info in z.infolist():
            f.seek(info.header_offset + 26)
            skip = int.from_bytes(f.read(2), "little") + int.from_bytes(f.read(2), "little")
            f.seek(skip, 1)
            yield info.filename, info.CRC, f.read(info.compress_size)
pairs = itertools.zip_longest(entries(sys.argv[1]), entries(sys.argv[2]))
print("yes" if all(a == b for a, b in pairs) else "NO")' "$first" "$ours")
rm -f "$first" "$ours"

awk -v mb="$total_mb" -v bytes="$total_bytes" -v cores="$cores" -v threads="$threads" -v label="$ours_label" \
    -v same="$same" -v before="$load_before" -v after="$load_after" -v side="$side_s" \
    -v zs="$zip_s" -v zc="$zip_cpu" -v zk="$zip_kib" -v zz="$zip_size" \
    -v ss="$sz_s" -v sc="$sz_cpu" -v sk="$sz_kib" -v sz="$sz_size" \
    -v os="$one_s" -v oc="$one_cpu" -v ok="$one_kib" -v oz="$one_size" \
    -v ts="$all_s" -v tc="$all_cpu" -v tk="$all_kib" -v tz="$all_size" '
function row(name, wall, cpu, kib, size) {
  printf "%-36s %8.2f %8.2f %8.1f %8.1f %11.1f %7.2f%%\n", name, wall, cpu, mb / wall, kib / 1024, size / 1e6, 100 * size / bytes
}
BEGIN {
  printf "\n%-36s %8s %8s %8s %8s %11s %8s\n", "", "wall s", "CPU s", "MB/s", "RSS MB", "archive MB", "of input"
  row("zip -6 -q", zs, zc, zk, zz)
  row("7zz a -tzip -mx=5 -mmt=" threads, ss, sc, sk, sz)
  row(label " --threads 1", os, oc, ok, oz)
  row(label " --threads " threads, ts, tc, tk, tz)
  used = threads < cores ? threads : cores
  efficiency = os / (used * ts)
  printf "\none thread, CPU / zip -6 CPU:            %.3f  (target at most 1)      %s\n", oc / zc, (oc <= zc ? "met" : "MISSED")
  printf "throughput / (%d x one thread):          %.3f  (target at least 0.85)  %s\n", used, efficiency, (efficiency >= 0.85 ? "met" : "MISSED")
  printf "  the machine'"'"'s own limit: %d one-thread runs side by side, each on 1/%d of the files, %.2f s wall:\n", used, used, side
  printf "  %.3f of %d x one thread; %s reaches %.3f of that\n", os / (used * side), used, label, side / ts
  printf "wall time / 7-Zip'"'"'s:                     %.3f  (target at most 0.6)    %s\n", ts / ss, (ts / ss <= 0.6 ? "met" : "MISSED")
  printf "archive / zip -6'"'"'s:                      %.4f\n", tz / zz
  printf "peak RSS on %d threads:                   %.1f MB\n", threads, tk / 1024
  printf "same archive at 1 and %d threads:         %s\n", threads, same
  printf "load average before / after:            %s / %s\n", before, after
}'
