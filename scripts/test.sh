#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: lint, types, the page's unit tests,
# the host's tests and the end-to-end tests of the real binary. Everything after the set-up (the
# only step that needs the package registries) runs in a network namespace of its own, so that two
# runs on one machine never share the fake server's ports.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--after-setup" ]; then
  bash scripts/setup.sh
  exec bash scripts/own-network.sh bash scripts/test.sh --after-setup
fi

echo "== lint and types"
npx tsc -p tsconfig.json --noEmit
npx eslint app tests bench
npx prettier --check app
# The folder order and the module circles (.dependency-cruiser.cjs).
node scripts/depcruise.mjs

echo "== host build"
bash scripts/build-host.sh

echo "== host lint"
bash scripts/lint-host.sh

echo "== host tests"
ctest --test-dir build --output-on-failure -j "$(nproc)"

echo "== page unit tests"
# Inside a private session bus with an unlocked keyring: the credential-store and notification
# tests run against the real services.
bash scripts/session-services.sh npx vitest run

echo "== end-to-end tests"
bash scripts/e2e.sh
