#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (the Secret Service
# the credential-store tests use), so that nothing prompts and nothing of the user's own keyring is
# touched. Everything started here ends with the command.
#   scripts/session-services.sh <command> [args...]
set -euo pipefail

if [ -z "${PEMRA_SESSION_SERVICES:-}" ]; then
  export PEMRA_SESSION_SERVICES=1
  exec dbus-run-session -- "$0" "$@"
fi

# A keyring of its own, in a throwaway home, unlocked with a throwaway password.
keyring_home="$(mktemp -d)"
mkdir -p "$keyring_home/data"
daemon_env="$(printf 'pemra-test' | XDG_DATA_HOME="$keyring_home/data" \
  gnome-keyring-daemon --unlock --components=secrets --daemonize)"
eval "$daemon_env"
export GNOME_KEYRING_CONTROL
cleanup() {
  [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null || true
  rm -rf "$keyring_home"
}
trap cleanup EXIT
"$@"
