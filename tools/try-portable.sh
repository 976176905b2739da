#!/usr/bin/env bash
# Tries the portable archive on a machine that has only the base system: a minimal Debian
# 12 root (mmdebstrap --variant=minbase) with nothing but the packages of the base system
# list (tools/portable/base-libraries.txt): no Qt, no audio libraries. The archive is
# unpacked into a user's home in that root; its packer converts a WAV file and builds a
# package (checked with unzip -t, Python's zipfile and xmllint outside), and its window
# starts on this machine's virtual X screen (the socket is bound in), where a screenshot
# must show the game selection as the build folder's own wavelore draws it.
# Run it by hand, as root, with Debian's package mirror in reach (a few minutes):
#
#   bash tools/try-portable.sh [wavelore-*-linux-x86_64.tar.gz]
#
# Without an argument the archive is built first with tools/portable.sh (build-portable/).
# The screenshots are kept in build/try-portable/.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [ $# -ge 1 ]; then
  archive=$(realpath "$1")
else
  echo "== building the archive"
  bash tools/portable.sh
  archive=$(ls "$source_dir"/build-portable/wavelore-*-linux-x86_64.tar.gz)
fi
echo "== $archive"
shots=$source_dir/build/try-portable
mkdir -p "$shots"

# shellcheck source=tools/portable/scratch.sh
source tools/portable/scratch.sh

failures=0
check() {
  local what=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    sed 's/^/     /' "$work/check.out"
    failures=$((failures + 1))
  fi
}

packages=$(python3 -c 'import sys; sys.path.insert(0, "tools/portable"); import elf; print(",".join(elf.base_packages()))')
echo "== minimal root: minbase + $packages"
root=$work/root
mmdebstrap --quiet --variant=minbase --include="$packages" bookworm "$root" >"$work/mmdebstrap.log" 2>&1 ||
  { cat "$work/mmdebstrap.log"; exit 1; }
echo "     $(chroot "$root" dpkg-query -W | wc -l) packages, $(du -sm "$root" | cut -f1) MB"
check "no Qt in the root" test -z "$(find "$root/usr/lib" -name 'libQt6*')"
check "no audio libraries in the root" test -z "$(find "$root/usr/lib" \( -name 'libsndfile*' -o -name 'libvorbis*' -o -name 'libpulse*' -o -name 'libsoxr*' \))"

home=/home/player
mkdir -p "$root$home/Downloads" "$root$home/music" "$root/run/user/1000"
tar -xzf "$archive" -C "$root$home/Downloads"
# A 5-second 440 Hz tone, made here: the root has no tools to make one.
python3 - "$root$home/music/tone.wav" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(b"".join(struct.pack("<hh", v, v) for v in
                           (int(12000 * math.sin(2 * math.pi * 440 * i / 44100)) for i in range(5 * 44100))))
EOF
chown -R 1000:1000 "$root$home" "$root/run/user/1000"
chmod 700 "$root/run/user/1000"

# Runs a command as the user (uid 1000) inside the root, in a mount namespace of its own
# that sees /proc, /dev and this machine's X socket folder.
in_root() {
  unshare --mount --propagation private --fork sh -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    exec chroot --userspec=1000:1000 "$root" env -i HOME=/home/player PATH=/usr/bin:/bin \
      XDG_RUNTIME_DIR=/run/user/1000 LANG=C.UTF-8 "$@"' sh "$root" "$@"
}

echo "== the packer"
folder=$home/Downloads/Wavelore
check "wavelore-pack --help" in_root "$folder/wavelore-pack" --help
check "wavelore-pack convert tone.wav" in_root sh -c "cd $home/music && $folder/wavelore-pack convert tone.wav --out-dir wem"
check "wavelore-pack info on the converted track" in_root "$folder/wavelore-pack" info "$home/music/wem/tone.wem"
check "wavelore-pack build --game fc5 --type new" in_root "$folder/wavelore-pack" build --game fc5 --type new \
  --out "$home/music/Tone.qpk" "$home/music/wem/tone.wem"
check "the package passes unzip -t" unzip -t "$root$home/music/Tone.qpk"
mkdir -p "$work/packages" && cp "$root$home/music/Tone.qpk" "$work/packages/" 2>/dev/null || true
check "the package opens in Python's zipfile and its XML in xmllint" python3 tests/package/check_archives.py "$work/packages"

echo "== the window on this machine's virtual X screen"
start_virtual_screen

# A screenshot once the screen shows something and has stopped changing (two pictures a
# second apart agree); a loaded machine may take a while to draw the first frame.
settled_screenshot() {
  local out=$1 previous=$work/previous.png
  rm -f "$previous"
  for _ in $(seq 90); do
    sleep 1
    DISPLAY=$display import -window root "$out"
    if [ -f "$previous" ] && [ "$(convert "$out" -format '%[fx:mean>0]' info:)" = 1 ] &&
      [ "$(compare -metric AE "$previous" "$out" /dev/null 2>&1 || true)" = 0 ]; then
      return 0
    fi
    cp "$out" "$previous"
  done
  return 1
}

# The same window from the build folder first, as the picture to compare with.
reference_home=$work/reference-home
mkdir -p "$reference_home/runtime" && chmod 700 "$reference_home/runtime"
env -i HOME="$reference_home" XDG_RUNTIME_DIR="$reference_home/runtime" PATH=/usr/bin:/bin DISPLAY="$display" \
  "$source_dir/build/installed-bin/wavelore" >"$work/reference.log" 2>&1 &
reference=$!
settled_screenshot "$shots/build-folder.png" || echo "     the build folder's window did not settle within 90 s"
kill "$reference" && wait "$reference" 2>/dev/null || true
sleep 1

start=$(date +%s)
in_root env DISPLAY="$display" "$folder/wavelore" >"$work/window.log" 2>&1 &
window=$!
settled=0
settled_screenshot "$shots/portable.png" && settled=1
echo "     the screen settled after $(($(date +%s) - start)) s"
check "the portable wavelore is running" kill -0 "$window"
kill "$window" 2>/dev/null && wait "$window" 2>/dev/null || true
if [ -s "$work/window.log" ]; then
  echo "     its output:"
  sed 's/^/     /' "$work/window.log"
fi
check "the portable window drew a steady picture within 90 s" test "$settled" = 1
# Nunito, the header pictures and the layout are the program's own, so the two pictures
# agree but for the text cursor's blink and anti-aliasing.
difference=$(compare -metric AE -fuzz 10% "$shots/build-folder.png" "$shots/portable.png" /dev/null 2>&1 || true)
echo "     pixels that differ from the build folder's window: $difference of $((1280 * 960))"
check "the screenshot shows the game selection as the build folder's window does" test "${difference%% *}" -lt 2000
check "the list is kept in the data folder" test -d "$root$home/.local/share/Wavelore"
check "nothing written into the unpacked folder" test -z "$(find "$root$folder" -newer "$archive" -name 'Wavelore.xml*' -o -newer "$archive" -name 'Error.txt')"
echo "     screenshots: $shots/portable.png, $shots/build-folder.png"
echo "== $failures failures"
exit "$failures"
