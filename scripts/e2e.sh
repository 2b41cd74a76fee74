#!/usr/bin/env bash
# Runs the end-to-end tests of the built application under a virtual display with a window
# manager and a private D-Bus session (so no running copy on the desktop gets involved).
set -euo pipefail
cd "$(dirname "$0")/.."
env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/headless.sh \
  npx vitest run --config tests/e2e/vitest.config.ts "$@"
