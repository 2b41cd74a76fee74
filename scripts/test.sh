#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: lint, types, the page's unit tests,
# the host's tests and the end-to-end tests of the real binary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== lint and types"
npx tsc -p tsconfig.json --noEmit
npx eslint app tests bench
npx prettier --check app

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
