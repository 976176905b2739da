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

# The manual pages render without a single warning; the packer's names every command and
# every option that its --help texts name, and has the sections people look for.
for page in "$share/man/man1/wavelore-pack.1.gz" "$share/man/man1/wavelore.1.gz"; do
  [ -f "$page" ] || { fail "$page is missing"; continue; }
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  MANWIDTH=100 man -l "$page" >/dev/null 2>"$mimedb/man-err" || fail "man -l $page"
  [ ! -s "$mimedb/man-err" ] || fail "man -l warns about $page: $(cat "$mimedb/man-err")"
done
page=$share/man/man1/wavelore-pack.1.gz
rendered=$(MANWIDTH=100 man -l "$page" 2>/dev/null)
pack=$root/usr/bin/wavelore-pack
overview=$("$pack" --help) || fail "the installed wavelore-pack --help failed"
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p' <<<"$overview")
[ -n "$commands" ] || fail "no commands found in --help"
help=$overview
for command in $commands; do
  grep -qE "^ +$command( |$)" <<<"$rendered" || fail "the manual page has no entry for $command"
  usage=$("$pack" "$command" --help) || fail "wavelore-pack $command --help failed"
  help+=$'\n'$usage
done
words=$(grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' <<<"$help" | sed 's/^[ ,]*//' | sort -u)
[ -n "$words" ] || fail "no options found in --help"
for word in $words; do
  grep -qF -- "$word" <<<"$rendered" || fail "the manual page does not mention $word"
done
for section in SYNOPSIS DESCRIPTION COMMANDS OPTIONS FILES "EXIT STATUS" EXAMPLES; do
  grep -qx "$section" <<<"$rendered" || fail "the manual page has no $section section"
done
grep -qF "wavelore-pack $(sed -n 's/^project(Wavelore VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" <<<"$rendered" ||
  fail "the manual page does not name the version"

grep -qx "StartupWMClass=wavelore" "$desktop" || fail "the desktop entry has no StartupWMClass=wavelore"
[ "$(grep -c '^Categories=' "$desktop")" = 1 ] && grep -qx "Categories=Audio;AudioVideo;" "$desktop" ||
  fail "the desktop entry's categories: $(grep '^Categories=' "$desktop")"

doc=$share/doc/wavelore
for f in README.md package-format.md; do
  [ -f "$doc/$f" ] || fail "$doc/$f is missing"
done
# Each package's copyright file in the machine-readable format, covering what it holds.
for package in wavelore wavelore-pack; do
  copyright=$share/doc/$package/copyright
  [ -f "$copyright" ] || { fail "$copyright is missing"; continue; }
  head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
  grep -q '^License: BSD-3-Clause$' "$copyright" || fail "$copyright does not cover the libvorbis tables"
  zcat "$share/doc/$package/changelog.Debian.gz" | head -1 | grep -q '^wavelore (' ||
    fail "no Debian changelog for $package"
done
grep -q '^License: OFL-1.1$' "$share/doc/wavelore/copyright" || fail "the copyright file does not cover Nunito"

# Nothing else: no test helpers, no libraries, no headers.
unexpected=$(cd "$root" && find . -type f | grep -vE '^\./usr/(bin/wavelore(-pack)?|share/(applications|metainfo|icons|mime|man/man1|doc/wavelore(-pack)?|lintian/overrides)/.*)$' || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

[ "$failures" = 0 ] && echo "installed tree OK"
exit "$failures"
