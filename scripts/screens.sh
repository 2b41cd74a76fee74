#!/usr/bin/env bash
# Screenshots of the fixture page's pieces in light and dark at 1024x768, into build/screens/,
# through Debian's chromium (scripts/setup.sh installs it) headless with playwright-core; then,
# when the host is built, the real host's sign-in screens (host-*.png) under a virtual display, in
# a network namespace of its own (its fake server takes the fixed ports).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x /usr/bin/chromium ]; then
  echo "screens: /usr/bin/chromium is missing (run scripts/setup.sh)" >&2
  exit 1
fi
node scripts/screens.mjs
if [ -x build/pemra ]; then
  env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/own-network.sh \
    bash scripts/headless.sh node scripts/host-screens.mjs
else
  echo "screens: build/pemra is missing (run scripts/build-host.sh): no pictures of the real host"
fi
