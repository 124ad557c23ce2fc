#!/usr/bin/env bash
# Requests per second, median and 99th-percentile latency of a list read with
# one embedding: through the gateway (HTTPS, auth, planning, RLS) and the same
# SQL straight over libpq, with their ratio. Needs the local backend running.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${SARVELIN_BUILD_DIR:-$root/build}
[[ -s $build/backend.env ]] || { echo "run scripts/backend up > build/backend.env first" >&2; exit 1; }
cmake --build "$build" --target sarvelin-gateway-bench -j4 >&2
exec "$build/bench/gateway/sarvelin-gateway-bench" "$build/backend.env" "$root/backend/data/gateway.json" "$@"
