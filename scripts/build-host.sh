#!/usr/bin/env bash
# Builds the host (page bundle, embedded assets, the application, the harness and the host tests)
# into build/. Re-running only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S host -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$jobs"
