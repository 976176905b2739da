#!/usr/bin/env bash
# Installs what is missing, checks the sources and runs every test: first the format
# check, then a normal build with qmllint, clang-tidy on the whole program and the tests,
# the portable archive's checks, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the core's, the packer's and the window controllers' under
# ThreadSanitizer. The first two builds treat the compiler's warnings as errors. Any
# formatting difference, compiler warning, qmllint warning or clang-tidy finding fails the
# command.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

# The C++ sources as .clang-format lays them out.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 clang-format --dry-run --Werror
echo "clang-format: no differences"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVELORE_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
# The layout, against the types the build registered.
cmake --build build --target all_qmllint
# The whole program with the checks of .clang-tidy: the core's own set, and the window's
# (app/.clang-tidy, stationlist/qt/.clang-tidy) for its Qt code.
find wem fileio audio stationlist package app tools/wavelore-pack -name '*.cpp' -print0 |
  xargs -0 -n 1 -P "$jobs" clang-tidy -p build --quiet 2>/dev/null
echo "clang-tidy: no findings"
ctest --test-dir build --output-on-failure -j "$jobs"

# The portable archive, made from this build: every library it needs is inside it or on
# the base system list, and its programs run from the unpacked folder alone.
SOURCE_DATE_EPOCH=1700000000 bash tools/portable.sh build build/portable >/dev/null
SOURCE_DATE_EPOCH=1700000000 bash tools/portable/check_archive.sh build/portable/wavelore-*-linux-x86_64.tar.gz \
  "$(sed -n 's/^WAVELORE_SHARED_DIR:PATH=//p' build/CMakeCache.txt)/wem-corpus/small.wem"

if [ "${WAVELORE_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWAVELORE_SANITIZE=ON -DWAVELORE_WERROR=ON >/dev/null
  cmake --build build-asan -j "$jobs"
  # Qt Quick keeps decoded pictures and textures until exit; tests/lsan-qt.supp says why, and
  # why every allocation is unwound in full.
  LSAN_OPTIONS="suppressions=$PWD/tests/lsan-qt.supp:fast_unwind_on_malloc=0" UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
fi

if [ "${WAVELORE_SKIP_SANITIZERS:-0}" != 1 ]; then
  # The core and the packer under ThreadSanitizer: their workers, pools and stop flags. g++'s
  # warnings are not errors here: the instrumentation misleads its flow analysis into false
  # ones.
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVELORE_TSAN=ON -DWAVELORE_BUILD_APP=OFF >/dev/null
  cmake --build build-tsan -j "$jobs"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir build-tsan --output-on-failure -j "$jobs"

  # Then the window's controllers and the window itself: their pools, the results they post
  # to the window and the audio output's thread. Qt is not instrumented: every hand-off
  # through its pool or its event queue is marked in app/work/HandOver.h, and what Qt's,
  # GLib's and the sound libraries' own code does through the intercepted calls (memory,
  # copies, their locks' insides) is ignored. Everything our code reads or writes is still
  # checked: there is no suppression file. Left out: the tests that start other programs
  # (ThreadSanitizer ends a process that starts threads after such a fork) and those that
  # start no thread of ours.
  tsan_app_tests=(wavelore_hand_over_tests wavelore_background_jobs_tests wavelore_closing_tests
    wavelore_package_controller_tests wavelore_conversion_tests wavelore_playback_tests TrackAddingTest
    ListLoadingTest StationListWindowTest wavelore_window_tests)
  cmake -S . -B build-tsan-app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAVELORE_TSAN=ON >/dev/null
  cmake --build build-tsan-app -j "$jobs" --target "${tsan_app_tests[@]}"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
    ctest --test-dir build-tsan-app --output-on-failure -j "$jobs" -R "^($(IFS='|'; echo "${tsan_app_tests[*]}"))\$"
fi
