#!/usr/bin/env bash
# Benchmarks of the web interface (not a test: prints figures, asserts nothing).
#   bench/web/run.sh        uses web/build, building it first when it is missing
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
[[ -f build/index.html ]] || npm run build --silent >/dev/null
# A free port unless BENCH_WEB_PORT names one: runs sharing a machine never collide.
serve_log=$(mktemp)
node scripts/serve.mjs build "${BENCH_WEB_PORT:-0}" >"$serve_log" &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$serve_log"' EXIT
for _ in $(seq 1 100); do
  grep -q '^Serving' "$serve_log" && break
  sleep 0.1
done
web_url=$(sed -n 's/^Serving .* at //p' "$serve_log")
[[ -n $web_url ]] || { echo "The web interface could not be served." >&2; exit 1; }
node "$root/bench/web/bench.mjs" "$root/web/build" "$web_url"
