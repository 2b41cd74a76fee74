#!/usr/bin/env bash
# Runs a command with a desktop around it: when there is no display, a virtual one (Xvfb) with a
# small window manager (openbox, so minimising and focus behave as on a desktop); when there is no
# D-Bus session, a private one. Everything started here ends with the command.
#   scripts/headless.sh <command> [args...]
set -euo pipefail

started=()
cleanup() {
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
  started+=("$!")
  read -r display_number <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display_number"
  openbox >/dev/null 2>&1 &
  started+=("$!")
  # Give the window manager a moment to take the screen, so the first window is managed.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

# WebKitGTK under Xvfb (no GPU): software rendering, no DMA-BUF renderer.
export WEBKIT_DISABLE_DMABUF_RENDERER="${WEBKIT_DISABLE_DMABUF_RENDERER:-1}"
export LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}"
export NO_AT_BRIDGE=1

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  dbus-run-session -- "$@"
else
  "$@"
fi
