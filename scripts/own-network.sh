#!/usr/bin/env bash
# Runs a command in a private network namespace with only its own loopback up, so that the fake
# server's fixed ports (127.0.0.1:3000 and :9000) and the test displays' sockets are this run's
# alone. As root it uses `unshare -n`, otherwise a user namespace (`unshare -rn`). Where neither
# can be made, it says so in one line and runs the command on the machine's own network.
#   scripts/own-network.sh <command> [args...]
set -euo pipefail

if [ -n "${PEMRA_OWN_NETWORK:-}" ]; then
  exec "$@"
fi

flags=(-n)
[ "$(id -u)" -eq 0 ] || flags=(-rn)
if ! command -v ip >/dev/null; then
  reason="no ip command to bring its loopback up"
elif ! unshare "${flags[@]}" ip link set lo up 2>/dev/null; then
  reason="unshare ${flags[*]} is not allowed here"
else
  exec unshare "${flags[@]}" env PEMRA_OWN_NETWORK=1 bash -c 'ip link set lo up && exec "$@"' _ "$@"
fi
echo "No private network namespace ($reason): the tests use this machine's loopback, shared with other runs."
exec "$@"
