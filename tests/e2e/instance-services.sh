#!/usr/bin/env bash
# The desktop services of one end-to-end instance, run inside scripts/session-services.sh (so on
# that instance's own bus, beside its own unlocked keyring): the notification stand-in and the
# instance's WebKitWebDriver on $PEMRA_DRIVER_PORT (none when it is empty). Prints "bus <address>"
# and "driver <pid>" (0 without one), then the stand-in's lines ({"ready": true} first, then one
# per notification). Everything ends when standard input closes: the stand-in ends with it, and
# the driver is ended by its pid.
set -euo pipefail
echo "bus ${DBUS_SESSION_BUS_ADDRESS}"
# The stand-in reads this script's own standard input (a background job would get /dev/null).
"$PEMRA_FAKE_NOTIFICATIONS" <&0 &
notifications=$!
driver=""
if [ -n "${PEMRA_DRIVER_PORT:-}" ]; then
  WebKitWebDriver "--port=$PEMRA_DRIVER_PORT" --host=127.0.0.1 >/dev/null &
  driver=$!
fi
echo "driver ${driver:-0}"
wait "$notifications" || true
if [ -n "$driver" ]; then
  kill "$driver" 2>/dev/null || true
  wait "$driver" 2>/dev/null || true
fi
