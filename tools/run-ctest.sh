#!/usr/bin/env bash
# Runs CTest in the current build folder with the given arguments and keeps its output in Testing/ctest.log.
# With TREVIX_NO_SKIPS=1 (set by CI) a run in which any test skipped fails: a skip there means a tool the
# set-up should have installed is missing, and a check that never runs protects nothing.
set -uo pipefail
log=Testing/ctest.log
mkdir -p Testing
ctest "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
[ "$rc" -eq 0 ] || exit "$rc"
if [ "${TREVIX_NO_SKIPS:-0}" = 1 ] && grep -q '(Skipped)' "$log"; then
  echo "Skipped tests are failures here (TREVIX_NO_SKIPS=1):"
  grep '(Skipped)' "$log"
  exit 1
fi
exit 0
