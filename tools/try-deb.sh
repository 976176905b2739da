#!/usr/bin/env bash
# Installs Wavelore's Debian package for real, as a user would (apt install ./x.deb),
# checks the result, starts the installed program for a user with an empty home, and
# purges the package again. Run it by hand, as root, on a clean Debian 12 machine: it
# changes the system (the dependencies apt pulls in stay installed).
#
#   bash tools/try-deb.sh [wavelore_*.deb wavelore-pack_*.deb]
#
# Without an argument the package is built first with CPack from build/.
set -euo pipefail
cd "$(dirname "$0")/.."
id=io.github.wavelore.Wavelore

if [ $# -ge 2 ]; then
  deb=$(realpath "$1")
  pack=$(realpath "$2")
else
  echo "== building the package"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)" >/dev/null
  rm -rf build/deb
  cpack -G DEB --config build/CPackConfig.cmake -B build/deb >/dev/null
  deb=$(realpath build/deb/wavelore_*.deb)
  pack=$(realpath build/deb/wavelore-pack_*.deb)
fi
echo "== $deb"
dpkg-deb -f "$deb" Package Version Section Depends Recommends Homepage

if dpkg-query -W wavelore >/dev/null 2>&1; then
  echo "wavelore is installed already; purge it first (apt-get purge wavelore)" >&2
  exit 1
fi

echo "== apt install"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$pack" "$deb" 2>&1 | grep -vE '^(Reading|Building|Selecting|Preparing|\(Reading)' || true
dpkg-query -W -f='${Package} ${Version} ${Status}\n' wavelore

failures=0
check() {
  local what=$1
  shift
  if "$@" >/dev/null 2>&1; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}
echo "== the installed files"
check "wavelore on the PATH at /usr/bin" test "$(command -v wavelore)" = /usr/bin/wavelore
check "wavelore-pack --help runs" wavelore-pack --help
check "man wavelore-pack finds the page" man -w wavelore-pack
check "desktop entry validates" desktop-file-validate /usr/share/applications/$id.desktop
check "AppStream data validates" appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml
check "icon in the hicolor theme (48 px)" test -f /usr/share/icons/hicolor/48x48/apps/$id.png
if [ -f /usr/share/icons/hicolor/icon-theme.cache ]; then
  check "icon in the theme's cache" grep -qa "$id" /usr/share/icons/hicolor/icon-theme.cache
fi
check "the .qpk type is in the MIME database" test -f /usr/share/mime/application/x-qpk.xml
check "documentation in /usr/share/doc/wavelore" test -f /usr/share/doc/wavelore/README.md

echo "== starting the installed wavelore for a user with an empty home"
home=$(mktemp -d)
mkdir -m 700 "$home/runtime"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=offscreen \
  wavelore >"$home/out" 2>&1 &
pid=$!
sleep 6
if kill -0 "$pid" 2>/dev/null; then
  echo "ok   still running after 6 s (window loaded, QML modules in place)"
  # Every library, Qt plugin and QML module the running program has loaded belongs to a
  # package that installing wavelore pulls in, so a machine without the build's packages
  # has it too.
  loaded=$(awk '$6 ~ /^\/usr\// {print $6}' "/proc/$pid/maps" | sort -u)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # (Files no package owns, such as the locale archive, are left out.)
  owners=$( (dpkg -S $(realpath $loaded | sort -u) 2>/dev/null || true) | sed 's/: .*//; s/, /\n/g; s/:[a-z0-9]*//g' | sort -u)
  closure() {
    apt-cache depends --recurse --installed --no-suggests --no-conflicts --no-breaks --no-replaces \
      --no-enhances "$@" wavelore | grep -v '^ ' | sed 's/:.*//' | sort -u
  }
  required=$(closure --no-recommends)
  withRecommends=$(closure)
  echo "     $(echo "$loaded" | wc -l) files loaded, from $(echo "$owners" | wc -l) packages"
  outside=$(comm -23 <(echo "$owners") <(echo "$required") | tr '\n' ' ')
  recommended=$(comm -23 <(echo "$owners") <(echo "$withRecommends") | tr '\n' ' ')
  if [ -z "$outside" ]; then
    echo "ok   all of them are dependencies of wavelore"
  elif [ -z "$recommended" ]; then
    echo "ok   all of them are dependencies of wavelore or recommended by it ($outside)"
  else
    echo "FAIL loaded from packages wavelore neither depends on nor recommends: $recommended"
    failures=$((failures + 1))
  fi
else
  wait "$pid" && rc=0 || rc=$?
  echo "FAIL wavelore ended early with status $rc:"
  cat "$home/out"
  failures=$((failures + 1))
fi
check "no crash log" test ! -e "$home/.local/share/Wavelore/Error.txt"
check "nothing written beside the program" test "$(ls /usr/bin/ | grep -ci -e wavelore.xml -e error.txt)" = 0
rm -rf "$home"

echo "== apt-get purge"
apt-get purge -y wavelore wavelore-pack 2>&1 | grep -E 'Removing|Purging' || true
check "package gone" sh -c '! dpkg-query -W -f="\${Status}" wavelore 2>/dev/null | grep -q installed'
check "files gone" test ! -e /usr/bin/wavelore -a ! -e /usr/share/applications/$id.desktop -a ! -e /usr/share/doc/wavelore
echo "== $failures failures"
exit "$failures"
