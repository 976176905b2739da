#!/usr/bin/env bash
# check_live_install.sh BUILD_DIR: `cmake --install` straight into a prefix (no DESTDIR), as
# into /usr/local, leaves the desktop's caches updated there: the .qpk type is known, the
# menu entry is in the desktop database. Installing into a DESTDIR touches no cache (the
# installed-tree check counts the files there).
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component window >"$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
failures=0
grep -q 'application/x-qpk:\*\.qpk' "$prefix/share/mime/globs2" 2>/dev/null || {
  echo "FAIL: update-mime-database did not run: .qpk is not in $prefix/share/mime/globs2" >&2
  failures=$((failures + 1))
}
[ -f "$prefix/share/applications/mimeinfo.cache" ] || {
  echo "FAIL: update-desktop-database did not run in $prefix/share/applications" >&2
  failures=$((failures + 1))
}
rm -f "$prefix.log"
[ "$failures" = 0 ] && echo "live install updated the caches"
exit "$failures"
