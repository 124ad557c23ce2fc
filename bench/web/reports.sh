#!/usr/bin/env bash
# Reports data functions against the raw reads of the same rows, on the large fixture school
# (not a test: prints figures, asserts nothing). Needs the local backend running
# (scripts/backend up > build/backend.env); loads the fixture when it is missing.
#   bench/web/reports.sh        BENCH_RUNS=N sets the runs per figure (default 7)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
env_file=$root/build/backend.env
[[ -f $env_file ]] || { echo "no build/backend.env: start the backend with scripts/backend up > build/backend.env" >&2; exit 1; }
set -a
# shellcheck disable=SC1090
source "$env_file"
set +a
eval "$("$root/scripts/backend" fixture large | sed 's/^/export /')"
cd "$root/web"
PUBLIC_BACKEND_URL=$BACKEND_URL PUBLIC_BACKEND_ANON_KEY=$BACKEND_ANON_KEY NODE_EXTRA_CA_CERTS=$BACKEND_CA \
  NODE_OPTIONS="--experimental-websocket ${NODE_OPTIONS:-}" TZ=Europe/Bucharest \
  npx vitest run --config "$root/bench/web/reports.config.ts" --reporter=dot --silent=false
