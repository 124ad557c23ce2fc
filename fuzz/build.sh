#!/usr/bin/env bash
# Builds the libFuzzer targets in the checking tree, the one CI builds (so a campaign after a
# test run compiles nothing again):  fuzz/build.sh [build folder]   (default: build/checks)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
exec "$source_dir/tests/checks/build.sh" "${1:-$source_dir/build/checks}" fuzz_targets
