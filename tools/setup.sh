#!/usr/bin/env bash
# Installs the Debian packages Wavelore needs to build, run and test.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev
  libpugixml-dev libminizip-dev zlib1g-dev libdeflate-dev libgtest-dev
  libsndfile1-dev libsoxr-dev libvorbis-dev libebur128-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel qml6-module-qtqml-workerscript qml6-module-qtqml
  qml6-module-qtqml-models qt6-gtk-platformtheme xdg-utils libgl1-mesa-dri libglx-mesa0
  # the checks of the test command: formatting, clang-tidy, qmllint
  clang-format clang-tidy qt6-declarative-dev-tools
  # window tests, screenshots and the package checks
  xvfb xauth imagemagick openbox zip unzip python3
  # install and packaging checks (tests/install/), the read-only folder test
  desktop-file-utils appstream shared-mime-info man-db groff-base dpkg-dev fakeroot file lintian
  libxml2-utils util-linux
  # the portable archive (tools/portable.sh): the Wayland plugins it carries, patchelf for
  # the search paths, and tools/try-portable.sh's minimal root
  qt6-wayland libxcursor1 patchelf binutils mmdebstrap
  # the locale sources the tests make tr_TR and de_DE from (with localedef)
  locales
  # benchmarks (bench/)
  libbenchmark-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
