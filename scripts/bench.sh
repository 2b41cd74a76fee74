#!/usr/bin/env bash
# Builds the host and prints the benchmark figures (never part of the tests' pass or fail).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-host.sh
env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/headless.sh \
  npx vitest run --config bench/vitest.config.ts "$@"
