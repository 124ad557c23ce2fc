#!/usr/bin/env bash
# Runs one unit-test binary of the sanitizer build; a report of either
# sanitizer ends the run with a failure.
#   tests/checks/sanitized_tests.sh <test binary>
set -euo pipefail
binary=$1
[[ -x $binary ]] || { echo "no $binary: the checks.build step did not build it" >&2; exit 1; }
cd "$(dirname "$binary")"
exec "$binary" --gtest_brief=1
