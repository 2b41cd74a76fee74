#!/usr/bin/env bash
# Screenshots at 1024x768 into build/screens/: the fixture page's pieces in light and dark, and an
# empty profile's first screen in the real host (build/pemra) and in Debian's chromium (the built
# page over the test bridge), light and dark. Chromium runs headless through playwright-core
# (scripts/setup.sh installs it); the host gets a virtual display from scripts/headless.sh.
# Then, each in a network namespace of its own (their fake servers take the fixed ports), the
# scenarios of the end-to-end run in the real host, which picture every screen they pass into
# build/screens/scenarios/ (PEMRA_SCREENS_DIR; their chromium runs are left out), and the few host
# screens they do not pass (host-*.png).
# PEMRA_SCREENS_LANG=fi pictures the fixture page's pieces and the host's screens in Finnish into
# build/screens/fi/ instead (the scenarios, which find their way by the English texts, are left out).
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
scenarios=(
  tests/e2e/notesScreen.e2e.test.ts
  tests/e2e/noteEditing.e2e.test.ts
  tests/e2e/accountRoundTrip.e2e.test.ts
  tests/e2e/sharing.e2e.test.ts
  tests/e2e/exportImport.e2e.test.ts
  tests/e2e/bugReport.e2e.test.ts
  tests/e2e/clipboardPaste.e2e.test.ts
)
env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/headless.sh node scripts/screens.mjs
if [ "${PEMRA_SCREENS_LANG:-en}" != en ]; then
  env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/own-network.sh \
    bash scripts/headless.sh node scripts/host-screens.mjs
  exit 0
fi
rm -rf build/screens/scenarios
# A failing scenario still leaves its pictures so far and the host screens; the run then fails.
status=0
PEMRA_SCREENS_DIR="$PWD/build/screens/scenarios" bash scripts/own-network.sh \
  bash scripts/e2e.sh "${scenarios[@]}" --testNamePattern '^(?!.*chromium)' || status=$?
env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/own-network.sh \
  bash scripts/headless.sh node scripts/host-screens.mjs
ls build/screens/scenarios
exit "$status"
