#!/usr/bin/env bash
# Screenshots of the fixture page's pieces in light and dark at 1024x768, into build/screens/.
# Drives Debian's chromium (scripts/setup.sh installs it) headless through playwright-core.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -x /usr/bin/chromium ]; then
  echo "screens: /usr/bin/chromium is missing (run scripts/setup.sh)" >&2
  exit 1
fi
node scripts/screens.mjs
