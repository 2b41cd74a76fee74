#!/usr/bin/env bash
# Host lint: clang-format (the style in host/.clang-format) and clang-tidy (host/.clang-tidy) over
# the host's sources. Needs the compile database of a configured build (scripts/build-host.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find host/src host/config host/tests host/tools -name '*.cpp' -o -name '*.h' | sort)
clang-format --style=file:host/.clang-format --dry-run -Werror "${files[@]}"
if [ "${PEMRA_SKIP_TIDY:-0}" = "1" ]; then
  echo "clang-tidy skipped (PEMRA_SKIP_TIDY=1)"
  exit 0
fi
mapfile -t sources < <(find host/src host/config -name '*.cpp' | sort)
out="$(mktemp)"
status=0
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p build --quiet >"$out" 2>&1 || status=$?
grep -v -E '^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter' "$out" || true
rm -f "$out"
if [ "$status" -ne 0 ]; then
  echo "clang-tidy found problems (see above)"
  exit 1
fi
echo "host lint clean"
