#!/usr/bin/env bash
# Screenshots at 1024x768 into build/screens/: the fixture page's pieces in light and dark, and an
# empty profile's first screen in the real host (build/pemra) and in Debian's chromium (the built
# page over the test bridge), light and dark. Chromium runs headless through playwright-core
# (scripts/setup.sh installs it); the host gets a virtual display from scripts/headless.sh.
# Then the real host's sign-in and settings screens (host-*.png), in a network namespace of its own
# (its fake server takes the fixed ports).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x /usr/bin/chromium ]; then
  echo "screens: /usr/bin/chromium is missing (run scripts/setup.sh)" >&2
  exit 1
fi
if [ ! -x build/pemra ] || [ ! -x build/pemra-harness ]; then
  echo "screens: build/pemra is missing (run scripts/build-host.sh)" >&2
  exit 1
fi
env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/headless.sh node scripts/screens.mjs
env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/own-network.sh \
  bash scripts/headless.sh node scripts/host-screens.mjs
