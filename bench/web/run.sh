#!/usr/bin/env bash
# Benchmarks of the web interface (not a test: prints figures, asserts nothing).
#   bench/web/run.sh        uses web/build, building it first when it is missing
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root/web"
[[ -f build/index.html ]] || npm run build --silent >/dev/null
port=${BENCH_WEB_PORT:-4190}
node scripts/serve.mjs build "$port" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  curl -fsS -o /dev/null "http://127.0.0.1:$port/login" 2>/dev/null && break
  sleep 0.1
done
node "$root/bench/web/bench.mjs" "$root/web/build" "http://127.0.0.1:$port"
