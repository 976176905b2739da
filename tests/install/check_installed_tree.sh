#!/usr/bin/env bash
# check_installed_tree.sh ROOT APP_ID: the tree `cmake --install` left under ROOT (prefix
# /usr) is what a Linux desktop expects, and passes the desktop's own validators.
set -euo pipefail
root=$1
id=$2
share=$root/usr/share
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for f in usr/bin/wavelore usr/bin/wavelore-pack; do
  [ -x "$root/$f" ] || fail "$f is missing or not executable"
done

desktop=$share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
grep -qx "Exec=wavelore" "$desktop" || fail "the desktop entry does not start wavelore"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"

metainfo=$share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the AppStream data does not launch $id.desktop"

for size in 16 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$icon" ]; then
    fail "no ${size}x${size} icon"
  elif [ "$(identify -format '%wx%h' "$icon")" != "${size}x${size}" ]; then
    fail "$icon is $(identify -format '%wx%h' "$icon")"
  fi
done
[ "$(find "$share/icons" -type f | wc -l)" = 6 ] || fail "unexpected files under share/icons"

mime=$share/mime/packages/$id.xml
xmllint --noout "$mime" || fail "$mime is not well-formed"
# The shared MIME database's own compiler accepts it, and names .qpk files by it.
mimedb=$(mktemp -d)
trap 'rm -rf "$mimedb"' EXIT
mkdir -p "$mimedb/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$mime" "$mimedb/mime/packages/"
XDG_DATA_HOME=$mimedb update-mime-database "$mimedb/mime" 2>&1 | tee "$mimedb/log"
[ ! -s "$mimedb/log" ] || fail "update-mime-database warned about $mime"
grep -q "application/x-qpk:\*\.qpk" "$mimedb/mime/globs2" || fail "*.qpk is not registered"

# The manual page renders without a single warning, and names every option and command
# that --help names.
page=$share/man/man1/wavelore-pack.1.gz
warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $page"
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"
rendered=$(MANWIDTH=100 man -l "$page" 2>"$mimedb/man-err") || fail "man -l $page"
[ ! -s "$mimedb/man-err" ] || fail "man -l warns: $(cat "$mimedb/man-err")"
help=$("$root/usr/bin/wavelore-pack" --help) || fail "the installed wavelore-pack --help failed"
words=$( (grep -oE -- '--?[a-z][a-z-]*' <<<"$help"; sed -n 's/^  wavelore-pack \([a-z]\+\).*/\1/p' <<<"$help") | sort -u)
[ -n "$words" ] || fail "no options found in --help"
for word in $words; do
  grep -qF -- "$word" <<<"$rendered" || fail "the manual page does not mention $word"
done

doc=$share/doc/wavelore
for f in README.md package-format.md; do
  [ -f "$doc/$f" ] || fail "$doc/$f is missing"
done
if [ -f "$(dirname "$0")/../../audio/COPYING-libvorbis" ]; then
  [ -f "$doc/COPYING-libvorbis" ] || fail "COPYING-libvorbis is not installed"
fi

# Nothing else: no test helpers, no libraries, no headers.
unexpected=$(cd "$root" && find . -type f | grep -vE '^\./usr/(bin/wavelore(-pack)?|share/(applications|metainfo|icons|mime|man/man1|doc/wavelore)/.*)$' || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

[ "$failures" = 0 ] && echo "installed tree OK"
exit "$failures"
