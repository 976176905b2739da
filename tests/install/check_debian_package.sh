#!/usr/bin/env bash
# check_debian_package.sh BUILD_DIR OUT_DIR APP_ID CLOSER: CPack builds the .deb from the
# build folder as it stands; its control data and files are what Debian expects, and the
# wavelore inside it keeps the user's files in their data folder.
set -euo pipefail
build=$1
out=$2
id=$3
closer=$4
here=$(dirname "$0")
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
debs=("$out"/wavelore_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: no single .deb in $out" >&2; ls "$out" >&2; exit 1; }
deb=${debs[0]}
packs=("$out"/wavelore-pack_*.deb)
[ ${#packs[@]} = 1 ] && [ -f "${packs[0]}" ] || { echo "FAIL: no wavelore-pack .deb in $out" >&2; ls "$out" >&2; exit 1; }
pack=${packs[0]}
echo "built $(basename "$deb") ($(stat -c %s "$deb") bytes), $(basename "$pack") ($(stat -c %s "$pack") bytes)"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

info=$(dpkg-deb -I "$deb")
echo "$info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = wavelore ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section is $(field Section)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer is $(field Maintainer)"
[ -z "$(field Homepage)" ] || [[ "$(field Homepage)" == https://* ]] || fail "Homepage is $(field Homepage)"
[[ "$(field Version)" == 4.01-* ]] || fail "Version is $(field Version)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "the description has no long part"
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
# From the executables (dpkg-shlibdeps) and the QML modules named by hand, and the packer.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6qml6 libqt6quick6 \
  libqt6quickcontrols2-6 libpugixml1v5 libdeflate0 zlib1g libsndfile1 libsoxr0 libvorbisenc2 \
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qtquick \
  qml6-module-qtquick-controls qml6-module-qtquick-templates wavelore-pack; do
  grep -qxF "$package" <<<"$depends" || fail "Depends lacks $package"
done
field Depends | grep -qF "wavelore-pack (= $(field Version))" || fail "wavelore does not depend on its own wavelore-pack"
# Build-only packages never become run-time dependencies (libebur128 is the tests' reference).
for package in qt6-base-dev qt6-declarative-dev libgtest-dev libpugixml-dev cmake libebur128-1; do
  ! grep -qxF "$package" <<<"$depends" || fail "Depends names the build package $package"
done

# The packer's own package: no Qt, nothing of the window.
[ "$(dpkg-deb -f "$pack" Package)" = wavelore-pack ] || fail "the packer's package is $(dpkg-deb -f "$pack" Package)"
[ "$(dpkg-deb -f "$pack" Section)" = sound ] || fail "wavelore-pack's Section is $(dpkg-deb -f "$pack" Section)"
! dpkg-deb -f "$pack" Depends | grep -qiE 'qt6|qml' || fail "wavelore-pack depends on Qt: $(dpkg-deb -f "$pack" Depends)"
packContents=$(dpkg-deb -c "$pack" | awk '{print $6}')
for f in ./usr/bin/wavelore-pack ./usr/share/man/man1/wavelore-pack.1.gz ./usr/share/doc/wavelore-pack/copyright \
  ./usr/share/doc/wavelore-pack/changelog.Debian.gz; do
  grep -qxF "$f" <<<"$packContents" || fail "wavelore-pack lacks $f"
done

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
! grep -qxF ./usr/bin/wavelore-pack <<<"$contents" || fail "wavelore holds wavelore-pack too"
for f in ./usr/bin/wavelore ./usr/share/doc/wavelore/copyright ./usr/share/doc/wavelore/changelog.Debian.gz \
  ./usr/share/man/man1/wavelore.1.gz \
  "./usr/share/applications/$id.desktop" "./usr/share/metainfo/$id.metainfo.xml" \
  "./usr/share/mime/packages/$id.xml" \
  ./usr/share/doc/wavelore/README.md ./usr/share/doc/wavelore/package-format.md; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
for size in 16 32 48 64 128 256; do
  grep -qxF "./usr/share/icons/hicolor/${size}x${size}/apps/$id.png" <<<"$contents" || fail "no ${size}px icon"
done
! grep -q '^\./usr/local' <<<"$contents" || fail "files under /usr/local"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $2 != "root/root" {print}' | grep . && fail "files not owned by root"

extracted=$out/extracted
dpkg-deb -x "$deb" "$extracted"
dpkg-deb -x "$pack" "$extracted"
for f in wavelore wavelore-pack; do
  file "$extracted/usr/bin/$f" | grep -q ", stripped" || fail "usr/bin/$f is not stripped"
  ! readelf -d "$extracted/usr/bin/$f" | grep -qE 'RPATH|RUNPATH' || fail "usr/bin/$f carries a library search path"
done
bash "$here/check_installed_program.sh" "$extracted" "$closer" || fail "the packaged wavelore"

# Debian's own checker: no error and no warning (info tags are shown, not failed on).
if command -v lintian >/dev/null; then
  lintian --info --pedantic "$pack" "$deb" >"$out/lintian.log" 2>&1 || true
  cat "$out/lintian.log"
  ! grep -E '^[EW]: ' "$out/lintian.log" || fail "lintian reports errors or warnings"
else
  echo "lintian is not installed: skipped"
fi

exit "$failures"
