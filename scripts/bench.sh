#!/usr/bin/env bash
# Builds the host and prints the benchmark figures (never part of the tests' pass or fail).
# With file arguments only those run; each goes to the vitest mode it is written for.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-host.sh
measured=()
sampled=()
if [ "$#" -eq 0 ]; then
  measured=(bench)
  sampled=(bench)
else
  for f in "$@"; do
    if grep -q '^\s*bench(' "$f"; then sampled+=("$f"); else measured+=("$f"); fi
  done
fi
headless() { env -u DBUS_SESSION_BUS_ADDRESS GTK_A11Y=none bash scripts/headless.sh "$@"; }
status=0
if [ "${#measured[@]}" -gt 0 ]; then
  headless npx vitest run --config bench/vitest.config.ts "${measured[@]}" || status=$?
fi
if [ "${#sampled[@]}" -gt 0 ]; then
  npx vitest bench --run --config bench/vitest.config.ts "${sampled[@]}" || status=$?
fi
exit "$status"
