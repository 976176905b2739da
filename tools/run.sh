#!/usr/bin/env bash
# Installs what is missing, builds Wavelore and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target wavelore
exec build/bin/wavelore "$@"
