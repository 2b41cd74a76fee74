#!/usr/bin/env bash
# Sets up the machine, builds Pemra and starts it. Without a display it runs under a virtual one
# (Xvfb with a window manager) and a private D-Bus session.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build-host.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/pemra
fi
echo "No display: running under Xvfb (screenshot: kill -USR2 <pid> with PEMRA_TEST_SEAMS=1 and PEMRA_SCREENSHOT=<file.png>)"
exec bash scripts/headless.sh ./build/pemra
