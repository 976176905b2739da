#!/usr/bin/env bash
# Builds the portable Wavelore, wavelore-<version>-linux-x86_64.tar.gz: one folder
# Wavelore/ that runs from anywhere in a user's home on any x86-64 Linux desktop with
# glibc 2.36 or newer, with nothing installed. It holds both programs, every library
# they, their Qt plugins and their QML modules load that is not on the base system list
# (tools/portable/base-libraries.txt), qt.conf, the menu entry and icons, a README,
# the licences and the scripts that add Wavelore to the user's menu and take it away.
#
#   bash tools/portable.sh [BUILD_DIR [OUT_DIR]]
#
# Without BUILD_DIR a Release build is made in build-portable/ first; with it, that
# configured build folder is used as it is (brought up to date). The archive goes to
# OUT_DIR (default: the build folder). SOURCE_DATE_EPOCH, when set, is the time stamp of
# every entry (default: the last commit's time), so two runs give the same entries.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
id=io.github.wavelore.Wavelore

if [ $# -ge 1 ]; then
  build=$(realpath "$1")
  [ -f "$build/CMakeCache.txt" ] || { echo "portable.sh: $build is not a configured build folder" >&2; exit 1; }
else
  build=$source_dir/build-portable
  launcher=()
  if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWAVELORE_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
fi
out=$(realpath -m "${2:-$build}")
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
if [ "$(cache WAVELORE_BUILD_APP)" = OFF ]; then
  echo "portable.sh: $build is built without the window (WAVELORE_BUILD_APP=OFF)" >&2
  exit 1
fi
# The portable program is the installed kind: the user's files go to the data folder.
if [ "$(cache WAVELORE_INSTALLED_LAYOUT)" = OFF ]; then
  echo "portable.sh: $build installs the beside-the-program wavelore (WAVELORE_INSTALLED_LAYOUT=OFF)" >&2
  exit 1
fi
cmake --build "$build" -j "$(nproc)" >/dev/null
version=$(cache CMAKE_PROJECT_VERSION)
name=wavelore-$version-linux-x86_64

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >/dev/null
stage=$work/stage/usr
folder=$work/Wavelore
python3 tools/portable/assemble.py "$work/stage" "$build" "$folder"

# The menu entry as installed (Exec= is set to this folder by wavelore-add-to-menu), the
# theme icons, the documentation and the program's own licences.
mkdir -p "$folder/share/applications" "$folder/share/icons" "$folder/doc"
cp "$stage/share/applications/$id.desktop" "$folder/share/applications/"
cp -r "$stage/share/icons/hicolor" "$folder/share/icons/"
cp tools/portable/wavelore-add-to-menu tools/portable/wavelore-remove-from-menu "$folder/"
sed "s/@VERSION@/$version/" tools/portable/README >"$folder/README"
for page in "$stage/share/doc/wavelore/"*.md; do cp "$page" "$folder/doc/"; done
cp tools/portable/Qt.txt "$folder/licences/"
cp "$source_dir/Assets/OFL.txt" "$folder/licences/OFL-Nunito.txt"
cp "$source_dir/audio/COPYING-libvorbis" "$folder/licences/"

# Sorted entries, one owner, one time stamp, no permissions of the build machine's umask.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)}
mkdir -p "$out"
archive=$out/$name.tar.gz
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mode='u+rw,go=u-w' \
  --mtime="@$epoch" -C "$work" -cf - Wavelore | gzip -9n >"$archive.new"
mv -f "$archive.new" "$archive"

glibc=$( (find "$folder" -type f -print0 | xargs -0 objdump -T 2>/dev/null || true) |
  grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
echo "$archive"
echo "  archive $(stat -c %s "$archive") bytes, unpacked $(du -sb "$folder" | cut -f1) bytes in $(find "$folder" -type f | wc -l) files"
echo "  $(find "$folder/lib" -type f | wc -l) libraries carried, newest C library symbol needed: $glibc"
