#!/usr/bin/env bash
# check_installed_program.sh ROOT CLOSER: the wavelore installed under ROOT, started for
# a user whose home is empty, keeps its station list in that user's data folder and
# writes nothing beside itself. CLOSER (preloaded) picks a game and closes the window.
set -euo pipefail
root=$1
closer=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
before=$(ls -A "$root/usr/bin")

title=$(env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
  LD_PRELOAD="$closer" timeout 60 "$root/usr/bin/wavelore")
echo "window: $title"
[ "$title" = "FC5 Wavelore v4.01" ] || { echo "FAIL: the window did not get to the track list" >&2; exit 1; }

list=$home/.local/share/Wavelore/Wavelore.xml
[ -f "$list" ] || { echo "FAIL: no $list; home holds: $(cd "$home" && find . -type f)" >&2; exit 1; }
grep -q "<Files" "$list" || { echo "FAIL: $list is not a station list" >&2; exit 1; }
after=$(ls -A "$root/usr/bin")
[ "$before" = "$after" ] || { echo "FAIL: files appeared beside the program: $after" >&2; exit 1; }
[ -z "$(find "$root" -name 'Wavelore.xml*' -o -name 'Error.txt')" ] || { echo "FAIL: user files under $root" >&2; exit 1; }
echo "list kept in $list"
