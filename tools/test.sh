#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: first a normal
# build, then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

if [ "${WAVELORE_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAVELORE_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  # Qt Quick keeps decoded pictures and textures until exit; tests/lsan-qt.supp says why.
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan-qt.supp" UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi
