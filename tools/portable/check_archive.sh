#!/usr/bin/env bash
# check_archive.sh ARCHIVE WEM: checks the portable archive without installing it.
#  - every ELF file in it needs only libraries it carries (found through its own
#    RUNPATH, relative to itself) or libraries on the base system list;
#  - wavelore-pack --help and info WEM run from the unpacked folder, from another working
#    folder, in an empty environment (env -i) that cannot see the build;
#  - wavelore-add-to-menu writes a valid menu entry that starts this folder's wavelore
#    (unpacked under a path with a space) and its icons, wavelore-remove-from-menu takes
#    them away;
#  - wavelore starts on a virtual X screen (Xvfb) and runs on the folder's own Qt: its
#    platform plugin and QML modules come from the folder, and no library the folder
#    carries was taken from the machine.
set -euo pipefail
archive=$(realpath "$1")
wem=$(realpath "$2")
here=$(dirname "$(realpath "$0")")

# shellcheck source=tools/portable/scratch.sh
source "$here/scratch.sh"
mkdir -p "$work/my programs" "$work/elsewhere" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
tar -xzf "$archive" -C "$work/my programs"
folder="$work/my programs/Wavelore"
clean_env=(env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" PATH=/usr/bin:/bin LANG=C.UTF-8)

# Comparable between builds: one owner, one time stamp (SOURCE_DATE_EPOCH when set), and
# the entries of each folder in name order.
python3 - "$archive" "${SOURCE_DATE_EPOCH:-}" <<'EOF'
import sys, tarfile
entries = tarfile.open(sys.argv[1]).getmembers()
faults = [f"{e.name}: owner {e.uid}:{e.gid}" for e in entries if (e.uid, e.gid) != (0, 0)]
times = {e.mtime for e in entries}
if len(times) != 1 or (sys.argv[2] and times != {int(sys.argv[2])}):
    faults.append(f"time stamps {sorted(times)[:5]}, expected one: {sys.argv[2] or 'any'}")
names = [e.name.rstrip("/").split("/") for e in entries]
for before, after in zip(names, names[1:]):
    if before[:-1] == after[:-1] and before[-1] > after[-1]:
        faults.append(f"{'/'.join(after)} comes after {'/'.join(before)}")
for fault in faults:
    print("FAIL " + fault)
sys.exit(1 if faults else 0)
EOF
echo "ok   entries in name order, owned by 0:0, with one time stamp"

python3 "$here/check_folder.py" "$folder"
echo "ok   every library each ELF file needs is carried or on the base system list"

cd "$work/elsewhere"
"${clean_env[@]}" "$folder/wavelore-pack" --help >"$work/help.txt"
grep -q "^  info " "$work/help.txt" || { echo "FAIL wavelore-pack --help:"; cat "$work/help.txt"; exit 1; }
"${clean_env[@]}" "$folder/wavelore-pack" info "$wem" >"$work/info.txt"
grep -q "^Decodable: yes" "$work/info.txt" || { echo "FAIL wavelore-pack info:"; cat "$work/info.txt"; exit 1; }
echo "ok   wavelore-pack --help and info run from the unpacked folder in an empty environment"

data=$work/home/.local/share
entry=$data/applications/io.github.wavelore.Wavelore.desktop
"${clean_env[@]}" "$folder/wavelore-add-to-menu" >/dev/null
desktop-file-validate --no-hints "$entry"
grep -qxF "Exec=\"$folder/wavelore\"" "$entry" || { echo "FAIL the menu entry does not start $folder/wavelore:"; cat "$entry"; exit 1; }
[ "$(find "$data/icons/hicolor" -name io.github.wavelore.Wavelore.png | wc -l)" -ge 6 ] || { echo "FAIL icons missing"; exit 1; }
"${clean_env[@]}" "$folder/wavelore-remove-from-menu" >/dev/null
[ -z "$(find "$data" -name 'io.github.wavelore.Wavelore*')" ] || { echo "FAIL left behind: $(find "$data" -name 'io.github.wavelore.Wavelore*')"; exit 1; }
echo "ok   wavelore-add-to-menu writes a valid entry and icons, wavelore-remove-from-menu takes them away"

start_virtual_screen
"${clean_env[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$folder/wavelore" >"$work/window.log" 2>&1 &
window=$!
stop_pids+=("$window")
# The window is up once the QML modules of its layout are loaded; a generous watchdog.
for _ in $(seq 300); do
  kill -0 "$window" 2>/dev/null || break
  grep -q "/qml/QtQuick/Controls/Basic/" "/proc/$window/maps" 2>/dev/null && break
  sleep 0.1
done
sleep 1
if ! kill -0 "$window" 2>/dev/null; then
  echo "FAIL wavelore ended early:"
  cat "$work/window.log"
  exit 1
fi
python3 "$here/check_folder.py" "$folder" --maps "$window"
kill "$window"
echo "ok   wavelore starts from the unpacked folder on its own Qt, plugins and QML modules"
[ -z "$(find "$folder" -newer "$work/display" -type f)" ] || { echo "FAIL files written into the folder: $(find "$folder" -newer "$work/display" -type f)"; exit 1; }
echo "ok   nothing written into the folder"
