#!/usr/bin/env bash
# Runs the end-to-end tests of the built application under a virtual display with a window
# manager and a private D-Bus session (so no running copy on the desktop gets involved), with an
# unlocked keyring of its own on that session.
set -euo pipefail
cd "$(dirname "$0")/.."
env -u DBUS_SESSION_BUS_ADDRESS -u PEMRA_SESSION_SERVICES GTK_A11Y=none bash scripts/headless.sh \
  bash scripts/session-services.sh npx vitest run --config tests/e2e/vitest.config.ts "$@"
